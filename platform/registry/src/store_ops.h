// store_ops.h - the registry's operations on keys and values, run inside an open Session.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "key_path.h"
#include "store_session.h"
#include "zephrane/registry.h"

namespace zephrane::registry::detail {

// Finds the key; `storedPath`, when given, receives "ROOT\Name\..." with the
// names as they were first written.
RegStatus FindKey(Session &session, const KeyPath &path, int64_t &id, std::string *storedPath = nullptr);
RegStatus FindSubkeys(Session &session, int64_t parent, const std::vector<std::string_view> &names, int64_t &id);
// Finds the key, creating the missing keys along the path.
RegStatus EnsureKey(Session &session, const KeyPath &path, int64_t &id);
RegStatus CheckKeyExists(Session &session, int64_t id);

// Subkeys in creation order: their ids, or the name at `index`.
RegStatus SubkeyIds(Session &session, int64_t id, std::vector<std::pair<int64_t, std::string>> &subkeys);
RegStatus SubkeyName(Session &session, int64_t id, uint32_t index, std::string &name);
RegStatus ValueNames(Session &session, int64_t id, std::vector<std::string> &names);

RegStatus GetValue(Session &session, int64_t id, std::string_view name, Value &out);
// Sets a value; a new name goes last in the creation order, an existing one keeps its place and spelling.
RegStatus PutValue(Session &session, int64_t id, std::string_view name, const Value &value);
RegStatus RemoveValue(Session &session, int64_t id, std::string_view name);
// Removes a key with every key and value beneath it.
RegStatus RemoveKey(Session &session, int64_t id);

bool IsKnownType(ValueType type);

} // namespace zephrane::registry::detail
