// history.cpp - destination histories in the registry.
#include "history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "zephrane/registry.h"

namespace pingwerk {
namespace {

namespace reg = zephrane::registry;

std::string SubkeyPath(const char *subkey) { return std::string(kApplicationKey) + "\\" + subkey; }

bool SameWithoutCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void LoadHistory(const char *subkey, std::vector<std::string> &items) {
    reg::Key key;
    if (reg::OpenKey(SubkeyPath(subkey), key) != reg::REG_OK) {
        return;
    }
    std::vector<std::string> names;
    if (reg::ListValues(key, names) != reg::REG_OK) {
        return;
    }
    for (const std::string &name : names) {
        reg::Value value;
        if (reg::ReadValue(key, name, value) == reg::REG_OK && value.type == reg::ValueType::String) {
            items.push_back(value.text);
        }
    }
}

int SaveHistory(const char *subkey, size_t limit, const std::vector<std::string> &items) {
    const size_t count = std::min(limit, items.size());
    if (count == 0) {
        return 0;
    }
    reg::Key key;
    const std::string path = SubkeyPath(subkey);
    if (reg::OpenKey(path, key) != reg::REG_OK && reg::CreateKey(path, key) != reg::REG_OK) {
        return -1;
    }
    int result = 0;
    for (size_t i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", static_cast<int>(i));
        if (reg::WriteString(key, name, items[i]) != reg::REG_OK) {
            result = -1;
        }
    }
    return result;
}

bool AddToHistory(std::vector<std::string> &items, std::string_view text) {
    for (const std::string &item : items) {
        if (SameWithoutCase(item, text)) {
            return false;
        }
    }
    items.insert(items.begin(), std::string(text));
    return true;
}

} // namespace pingwerk
