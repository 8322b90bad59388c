// key_path.h - parsing of registry key paths and the rules for key and value names.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zephrane/registry.h"

namespace zephrane::registry::detail {

// Row ids of the two root keys; the schema creates them first.
inline constexpr int64_t kLocalMachineId = 1;
inline constexpr int64_t kUsersId = 2;

// Bounds that keep every stored name printable in a .reg line and every
// tree walk shallow enough for recursion.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxKeyDepth = 512;

struct KeyPath {
    int64_t rootId = kLocalMachineId;
    std::string_view rootName;           // canonical name of the root
    std::vector<std::string_view> names; // subkeys below the root, views into the parsed text
};

// "HKEY_LOCAL_MACHINE\A\B", "HKLM\A", "HKU\x" or "A\B" (under HKEY_LOCAL_MACHINE).
// One trailing backslash is allowed; empty or invalid names are REG_BAD_ARGUMENT.
RegStatus ParseKeyPath(std::string_view path, KeyPath &out);
// A relative path of subkeys, "A\B"; an empty text gives no names.
RegStatus SplitSubkeyPath(std::string_view relative, std::vector<std::string_view> &names);

std::string_view RootName(int64_t rootId);
bool IsValidKeyName(std::string_view name);
bool IsValidValueName(std::string_view name);
// ASCII case folding, the rule the store uses for every name.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace zephrane::registry::detail
