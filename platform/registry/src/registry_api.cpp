// registry_api.cpp - the public key and value functions of registry.h.
//
// Each function parses its arguments first (so a malformed path never
// touches the store), then runs one Session: one transaction per call.
#include "key_path.h"
#include "store_ops.h"
#include "store_session.h"
#include "zephrane/registry.h"

namespace zephrane::registry {

using detail::Access;
using detail::Session;

void UseDatabase(std::string path) { detail::ChooseDatabase(std::move(path)); }

std::string DatabasePath() { return detail::CurrentDatabasePath(); }

RegStatus OpenKey(std::string_view path, Key &out) {
    out = Key{};
    detail::KeyPath parsed;
    if (RegStatus status = detail::ParseKeyPath(path, parsed); status != REG_OK) return status;
    Session session(Access::Read);
    if (session.status() != REG_OK) return session.status();
    return detail::FindKey(session, parsed, out.id);
}

RegStatus CreateKey(std::string_view path, Key &out) {
    out = Key{};
    detail::KeyPath parsed;
    if (RegStatus status = detail::ParseKeyPath(path, parsed); status != REG_OK) return status;
    Session session(Access::Write);
    if (session.status() != REG_OK) return session.status();
    int64_t id = 0;
    if (RegStatus status = detail::EnsureKey(session, parsed, id); status != REG_OK) return status;
    if (RegStatus status = session.commit(); status != REG_OK) return status;
    out.id = id;
    return REG_OK;
}

RegStatus OpenSubkey(const Key &parent, std::string_view name, Key &out) {
    out = Key{};
    std::vector<std::string_view> names;
    if (!parent.valid()) return REG_BAD_ARGUMENT;
    if (RegStatus status = detail::SplitSubkeyPath(name, names); status != REG_OK) return status;
    Session session(Access::Read);
    if (session.status() != REG_OK) return session.status();
    if (RegStatus status = detail::CheckKeyExists(session, parent.id); status != REG_OK) return status;
    return detail::FindSubkeys(session, parent.id, names, out.id);
}

RegStatus EnumSubkey(const Key &key, uint32_t index, std::string &name) {
    name.clear();
    if (!key.valid()) return REG_BAD_ARGUMENT;
    Session session(Access::Read);
    if (session.status() != REG_OK) return session.status();
    return detail::SubkeyName(session, key.id, index, name);
}

RegStatus ListValues(const Key &key, std::vector<std::string> &names) {
    names.clear();
    if (!key.valid()) return REG_BAD_ARGUMENT;
    Session session(Access::Read);
    if (session.status() != REG_OK) return session.status();
    return detail::ValueNames(session, key.id, names);
}

RegStatus ReadValue(const Key &key, std::string_view name, Value &out) {
    // Any name ListValues hands out reads back, also one with a control
    // character that an older database or another tool stored: writes
    // refuse such names, reads only show them.
    if (!key.valid() || name.size() > detail::kMaxValueNameLength) return REG_BAD_ARGUMENT;
    Session session(Access::Read);
    if (session.status() != REG_OK) return session.status();
    return detail::GetValue(session, key.id, name, out);
}

RegStatus WriteValue(const Key &key, std::string_view name, const Value &value) {
    if (!key.valid() || !detail::IsValidValueName(name) || !detail::IsKnownType(value.type)) return REG_BAD_ARGUMENT;
    Session session(Access::Write);
    if (session.status() != REG_OK) return session.status();
    if (RegStatus status = detail::PutValue(session, key.id, name, value); status != REG_OK) return status;
    return session.commit();
}

RegStatus WriteString(const Key &key, std::string_view name, std::string_view text) {
    Value value;
    value.type = ValueType::String;
    value.text = text;
    return WriteValue(key, name, value);
}

RegStatus WriteDword(const Key &key, std::string_view name, uint32_t number) {
    Value value;
    value.type = ValueType::Dword;
    value.dword = number;
    return WriteValue(key, name, value);
}

RegStatus DeleteValue(const Key &key, std::string_view name) {
    if (!key.valid() || !detail::IsValidValueName(name)) return REG_BAD_ARGUMENT;
    Session session(Access::Write);
    if (session.status() != REG_OK) return session.status();
    if (RegStatus status = detail::CheckKeyExists(session, key.id); status != REG_OK) return status;
    if (RegStatus status = detail::RemoveValue(session, key.id, name); status != REG_OK) return status;
    return session.commit();
}

RegStatus DeleteKey(std::string_view path) {
    detail::KeyPath parsed;
    if (RegStatus status = detail::ParseKeyPath(path, parsed); status != REG_OK) return status;
    if (parsed.names.empty()) return REG_BAD_ARGUMENT; // a root cannot be deleted
    // A missing database holds no key: answer without creating the file.
    {
        Session probe(Access::Read);
        if (probe.status() != REG_OK) return probe.status();
    }
    Session session(Access::Write);
    if (session.status() != REG_OK) return session.status();
    int64_t id = 0;
    if (RegStatus status = detail::FindKey(session, parsed, id); status != REG_OK) return status;
    if (RegStatus status = detail::RemoveKey(session, id); status != REG_OK) return status;
    return session.commit();
}

const char *StatusText(RegStatus status) {
    switch (status) {
    case REG_OK:
        return "success";
    case REG_NOT_FOUND:
        return "no such key or value";
    case REG_NO_MORE_ITEMS:
        return "no more items";
    case REG_BAD_ARGUMENT:
        return "malformed path, name or value";
    case REG_MORE_DATA:
        return "buffer too small for the value";
    case REG_STORE_ERROR:
        return "registry database error";
    }
    return "unknown registry status";
}

} // namespace zephrane::registry
