// key_path.cpp - parsing of registry key paths and the rules for key and value names.
#include "key_path.h"

#include <array>

namespace zephrane::registry::detail {
namespace {

struct RootAlias {
    std::string_view alias;
    int64_t id;
};

constexpr std::array<RootAlias, 4> kRootAliases{{
    {"HKEY_LOCAL_MACHINE", kLocalMachineId},
    {"HKLM", kLocalMachineId},
    {"HKEY_USERS", kUsersId},
    {"HKU", kUsersId},
}};

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Control characters would break the one-line-per-item text forms (zreg list, .reg files).
bool HasControlCharacter(std::string_view name) {
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

std::string_view RootName(int64_t rootId) {
    return rootId == kUsersId ? "HKEY_USERS" : "HKEY_LOCAL_MACHINE";
}

bool IsValidKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxKeyNameLength && name.find('\\') == std::string_view::npos &&
           !HasControlCharacter(name);
}

bool IsValidValueName(std::string_view name) {
    return name.size() <= kMaxValueNameLength && !HasControlCharacter(name);
}

RegStatus SplitSubkeyPath(std::string_view relative, std::vector<std::string_view> &names) {
    names.clear();
    if (!relative.empty() && relative.back() == '\\') relative.remove_suffix(1);
    if (relative.empty()) return REG_OK;
    while (true) {
        size_t cut = relative.find('\\');
        std::string_view name = relative.substr(0, cut);
        if (!IsValidKeyName(name) || names.size() >= kMaxKeyDepth) return REG_BAD_ARGUMENT;
        names.push_back(name);
        if (cut == std::string_view::npos) return REG_OK;
        relative.remove_prefix(cut + 1);
    }
}

RegStatus ParseKeyPath(std::string_view path, KeyPath &out) {
    out = KeyPath{};
    if (path.empty()) return REG_BAD_ARGUMENT;
    std::string_view first = path.substr(0, path.find('\\'));
    std::string_view rest = path;
    for (const RootAlias &root : kRootAliases) {
        if (EqualsIgnoringCase(first, root.alias)) {
            out.rootId = root.id;
            rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
            break;
        }
    }
    out.rootName = RootName(out.rootId);
    return SplitSubkeyPath(rest, out.names);
}

} // namespace zephrane::registry::detail
