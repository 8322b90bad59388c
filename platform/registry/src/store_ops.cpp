// store_ops.cpp - the registry's operations on keys and values, run inside an open Session.
//
// Names come from users and files, so they reach SQL only as bound
// parameters. Comparisons use the columns' NOCASE collation (ASCII folding).
#include "store_ops.h"

#include <limits>

#include "sql_statement.h"

namespace zephrane::registry::detail {
namespace {

// Looks up one child; `storedName`, when given, receives its name as written.
RegStatus FindChild(Session &session, int64_t parent, std::string_view name, int64_t &id,
                    std::string *storedName) {
    Statement find(session.db(), "SELECT id, name FROM reg_keys WHERE parent = ?1 AND name = ?2");
    find.bind(1, parent).bind(2, name);
    int rc = find.step();
    if (rc == SQLITE_DONE) return REG_NOT_FOUND;
    if (rc != SQLITE_ROW) return session.storeError(rc);
    id = find.columnInt(0);
    if (storedName != nullptr) *storedName = find.columnText(1);
    return REG_OK;
}

RegStatus InsertChild(Session &session, int64_t parent, std::string_view name, int64_t &id) {
    Statement insert(session.db(), "INSERT INTO reg_keys(parent, name) VALUES (?1, ?2)");
    insert.bind(1, parent).bind(2, name);
    if (int rc = insert.run(); rc != SQLITE_DONE) return session.storeError(rc);
    id = sqlite3_last_insert_rowid(session.db());
    return REG_OK;
}

} // namespace

bool IsKnownType(ValueType type) {
    return type == ValueType::String || type == ValueType::Dword || type == ValueType::Binary;
}

RegStatus CheckKeyExists(Session &session, int64_t id) {
    Statement find(session.db(), "SELECT 1 FROM reg_keys WHERE id = ?1");
    find.bind(1, id);
    int rc = find.step();
    if (rc == SQLITE_ROW) return REG_OK;
    if (rc == SQLITE_DONE) return REG_NOT_FOUND;
    return session.storeError(rc);
}

RegStatus FindSubkeys(Session &session, int64_t parent, const std::vector<std::string_view> &names, int64_t &id) {
    int64_t current = parent;
    for (std::string_view name : names) {
        if (RegStatus status = FindChild(session, current, name, current, nullptr); status != REG_OK) return status;
    }
    id = current;
    return REG_OK;
}

RegStatus FindKey(Session &session, const KeyPath &path, int64_t &id, std::string *storedPath) {
    int64_t current = path.rootId;
    if (storedPath != nullptr) *storedPath = path.rootName;
    std::string storedName;
    for (std::string_view name : path.names) {
        RegStatus status = FindChild(session, current, name, current, storedPath ? &storedName : nullptr);
        if (status != REG_OK) return status;
        if (storedPath != nullptr) *storedPath += "\\" + storedName;
    }
    id = current;
    return REG_OK;
}

RegStatus EnsureKey(Session &session, const KeyPath &path, int64_t &id) {
    int64_t current = path.rootId;
    for (std::string_view name : path.names) {
        RegStatus status = FindChild(session, current, name, current, nullptr);
        if (status == REG_NOT_FOUND) status = InsertChild(session, current, name, current);
        if (status != REG_OK) return status;
    }
    id = current;
    return REG_OK;
}

RegStatus SubkeyIds(Session &session, int64_t id, std::vector<std::pair<int64_t, std::string>> &subkeys) {
    subkeys.clear();
    Statement list(session.db(), "SELECT id, name FROM reg_keys WHERE parent = ?1 ORDER BY id");
    list.bind(1, id);
    int rc;
    while ((rc = list.step()) == SQLITE_ROW) subkeys.emplace_back(list.columnInt(0), list.columnText(1));
    return rc == SQLITE_DONE ? REG_OK : session.storeError(rc);
}

RegStatus SubkeyName(Session &session, int64_t id, uint32_t index, std::string &name) {
    Statement pick(session.db(), "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    pick.bind(1, id).bind(2, static_cast<int64_t>(index));
    int rc = pick.step();
    if (rc == SQLITE_ROW) {
        name = pick.columnText(0);
        return REG_OK;
    }
    if (rc != SQLITE_DONE) return session.storeError(rc);
    // No row: either the index is past the end or the key itself is gone.
    RegStatus exists = CheckKeyExists(session, id);
    return exists == REG_OK ? REG_NO_MORE_ITEMS : exists;
}

RegStatus ValueNames(Session &session, int64_t id, std::vector<std::string> &names) {
    names.clear();
    if (RegStatus status = CheckKeyExists(session, id); status != REG_OK) return status;
    Statement list(session.db(), "SELECT name FROM reg_values WHERE key_id = ?1 ORDER BY id");
    list.bind(1, id);
    int rc;
    while ((rc = list.step()) == SQLITE_ROW) names.push_back(list.columnText(0));
    return rc == SQLITE_DONE ? REG_OK : session.storeError(rc);
}

RegStatus GetValue(Session &session, int64_t id, std::string_view name, Value &out) {
    Statement read(session.db(), "SELECT type, data FROM reg_values WHERE key_id = ?1 AND name = ?2");
    read.bind(1, id).bind(2, name);
    int rc = read.step();
    if (rc == SQLITE_DONE) return REG_NOT_FOUND;
    if (rc != SQLITE_ROW) return session.storeError(rc);
    Value value;
    value.type = static_cast<ValueType>(read.columnInt(0));
    switch (value.type) {
    case ValueType::String:
        value.text = read.columnText(1);
        break;
    case ValueType::Binary:
        value.bytes = read.columnBlob(1);
        break;
    case ValueType::Dword: {
        int64_t number = read.columnInt(1);
        if (read.columnType(1) != SQLITE_INTEGER || number < 0 || number > std::numeric_limits<uint32_t>::max())
            return session.storeError("a stored 32-bit value is out of range");
        value.dword = static_cast<uint32_t>(number);
        break;
    }
    default:
        return session.storeError("a stored value has an unknown type");
    }
    out = std::move(value);
    return REG_OK;
}

RegStatus PutValue(Session &session, int64_t id, std::string_view name, const Value &value) {
    if (!IsValidValueName(name) || !IsKnownType(value.type)) return REG_BAD_ARGUMENT;
    if (RegStatus status = CheckKeyExists(session, id); status != REG_OK) return status;
    Statement write(session.db(), "INSERT INTO reg_values(key_id, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                                  "ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    write.bind(1, id).bind(2, name).bind(3, static_cast<int64_t>(value.type));
    switch (value.type) {
    case ValueType::String:
        write.bind(4, std::string_view(value.text));
        break;
    case ValueType::Binary:
        write.bindBlob(4, value.bytes);
        break;
    case ValueType::Dword:
        write.bind(4, static_cast<int64_t>(value.dword));
        break;
    }
    int rc = write.run();
    return rc == SQLITE_DONE ? REG_OK : session.storeError(rc);
}

RegStatus RemoveValue(Session &session, int64_t id, std::string_view name) {
    Statement remove(session.db(), "DELETE FROM reg_values WHERE key_id = ?1 AND name = ?2");
    remove.bind(1, id).bind(2, name);
    if (int rc = remove.run(); rc != SQLITE_DONE) return session.storeError(rc);
    return sqlite3_changes(session.db()) > 0 ? REG_OK : REG_NOT_FOUND;
}

RegStatus RemoveKey(Session &session, int64_t id) {
    if (id == kLocalMachineId || id == kUsersId) return REG_BAD_ARGUMENT; // the roots always exist
    // The subtree is collected with UNION, which ends at a key met twice: in
    // a damaged tree where a root hangs below the key (a cycle), UNION ALL
    // would never end, and the delete would take the root with it.
    static constexpr const char *kSubtree =
        "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION "
        "SELECT reg_keys.id FROM reg_keys JOIN subtree ON reg_keys.parent = subtree.id) ";
    Statement roots(session.db(), std::string(kSubtree) + "SELECT count(*) FROM subtree WHERE id IN (?2, ?3)");
    roots.bind(1, id).bind(2, kLocalMachineId).bind(3, kUsersId);
    if (int rc = roots.step(); rc != SQLITE_ROW) return session.storeError(rc);
    if (roots.columnInt(0) != 0) return session.storeError("the key tree is damaged: a root key lies below the key deleted");
    // One statement removes the whole subtree, so the foreign key from each
    // child to its parent holds again when the statement ends; values go by cascade.
    Statement remove(session.db(), std::string(kSubtree) + "DELETE FROM reg_keys WHERE id IN subtree");
    remove.bind(1, id);
    if (int rc = remove.run(); rc != SQLITE_DONE) return session.storeError(rc);
    return sqlite3_changes(session.db()) > 0 ? REG_OK : REG_NOT_FOUND;
}

} // namespace zephrane::registry::detail
