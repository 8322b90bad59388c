// reg_text_parse.h - turns REGEDIT4 text into a list of registry changes,
// checking the whole text before anything is applied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zephrane/registry.h"

namespace zephrane::registry::detail {

struct RegTextChange {
    enum class Kind { OpenKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::OpenKey;
    int line = 0;
    std::string keyPath; // OpenKey, DeleteKey
    std::string name;    // SetValue, DeleteValue
    Value value;         // SetValue
};

struct RegTextError {
    int line = 0;
    std::string message;
};

// Fills `changes` in text order; false with `error` at the first fault.
bool ParseRegText(std::string_view text, std::vector<RegTextChange> &changes, RegTextError &error);

// The quoted form of a name or string: "..." with \ and " escaped.
std::string QuoteRegText(std::string_view text);

} // namespace zephrane::registry::detail
