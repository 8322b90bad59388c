// registry.h - the settings registry of the Zephrane suite.
//
// One SQLite database holds keys, subkeys and typed values, as a hierarchical
// registry does. The file is $ZEPHRANE_REGISTRY, by default
// $XDG_DATA_HOME/zephrane/registry.db (~/.local/share when XDG_DATA_HOME is
// unset). Key and value names compare without regard to case; subkeys
// enumerate in creation order. Every write is one transaction, so two
// processes writing at once lose nothing. A missing database is created on
// the first write; a corrupt or unreadable one is reported (a message on
// stderr and REG_STORE_ERROR), never replaced.
//
// Key paths name their root first, "HKEY_LOCAL_MACHINE" or "HKEY_USERS"
// (also "HKLM", "HKU"), then the subkeys separated by backslashes:
// "HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Apps\QMX". A path that does not
// start with a root name lies under HKEY_LOCAL_MACHINE.
//
// Every function returns a RegStatus and throws nothing. The functions are
// safe to call from several threads; each process opens the database once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zephrane::registry {

enum RegStatus : int {
    REG_OK = 0,
    REG_NOT_FOUND = 2,      // no such key or value
    REG_NO_MORE_ITEMS = 259, // enumeration index past the last subkey
    REG_BAD_ARGUMENT = 87,  // malformed path or name, wrong value type
    REG_MORE_DATA = 234,    // a buffer too small for the value
    REG_STORE_ERROR = 1009  // database missing its tables, corrupt or unreadable
};

enum class ValueType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct Value {
    ValueType type = ValueType::String;
    std::string text;          // String
    uint32_t dword = 0;        // Dword
    std::vector<uint8_t> bytes; // Binary
};

// An open key: a handle into the store, cheap to copy.
struct Key {
    int64_t id = 0;
    bool valid() const { return id != 0; }
};

// Selects the database file for this process (tests use it instead of the
// environment). Closes the database opened before, if any. An empty path
// returns to the environment's choice.
void UseDatabase(std::string path);
// The path in use: the one given to UseDatabase, else the environment's.
std::string DatabasePath();

RegStatus OpenKey(std::string_view path, Key &out);
RegStatus CreateKey(std::string_view path, Key &out); // creates missing keys on the way
RegStatus OpenSubkey(const Key &parent, std::string_view name, Key &out);
// The name of subkey `index` (0, 1, ...) in creation order, or REG_NO_MORE_ITEMS.
RegStatus EnumSubkey(const Key &key, uint32_t index, std::string &name);
// The names of the values of a key, in creation order.
RegStatus ListValues(const Key &key, std::vector<std::string> &names);

RegStatus ReadValue(const Key &key, std::string_view name, Value &out);
RegStatus WriteValue(const Key &key, std::string_view name, const Value &value);
RegStatus WriteString(const Key &key, std::string_view name, std::string_view text);
RegStatus WriteDword(const Key &key, std::string_view name, uint32_t value);
RegStatus DeleteValue(const Key &key, std::string_view name);
// Deletes the key with all its subkeys and values.
RegStatus DeleteKey(std::string_view path);

// Text of a status, for messages.
const char *StatusText(RegStatus status);

// The helpers of the programs, on HKEY_LOCAL_MACHINE (or the root a key
// path names): results 0 for success and -1 for failure.
//
// Empties the buffer, reads a string value (at most size bytes with the
// NUL); when that fails and a default is given, copies the default.
int RegReadString(const char *key, const char *name, const char *defaultText, char *buffer,
                  size_t size);
// Opens the key, creating it when missing, and sets a string value.
int RegWriteString(const char *key, const char *name, const char *text);
// Sets *out to 0, then reads a 32-bit value.
int RegReadDword(const char *key, const char *name, uint32_t *out);
int RegWriteDword(const char *key, const char *name, uint32_t value);

} // namespace zephrane::registry
