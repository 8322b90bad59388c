// sql_statement.cpp - a prepared SQLite statement owned for one use, with bound parameters.
#include "sql_statement.h"

#include <climits>

namespace zephrane::registry::detail {

Statement::Statement(sqlite3 *db, std::string_view sql) {
    if (sql.size() > INT_MAX) {
        error_ = SQLITE_TOOBIG;
        return;
    }
    note(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

Statement::~Statement() { sqlite3_finalize(statement_); }

void Statement::note(int rc) {
    if (rc != SQLITE_OK && error_ == SQLITE_OK) error_ = rc;
}

Statement &Statement::bind(int index, int64_t number) {
    if (statement_ != nullptr) note(sqlite3_bind_int64(statement_, index, number));
    return *this;
}

Statement &Statement::bind(int index, std::string_view text) {
    if (statement_ == nullptr) return *this;
    // An empty view may have no data pointer; SQLite wants a real one for an empty text.
    note(sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8));
    return *this;
}

Statement &Statement::bindBlob(int index, std::span<const uint8_t> bytes) {
    if (statement_ == nullptr) return *this;
    static const uint8_t kNothing = 0;
    note(sqlite3_bind_blob64(statement_, index, bytes.empty() ? &kNothing : bytes.data(), bytes.size(),
                             SQLITE_TRANSIENT));
    return *this;
}

int Statement::step() {
    if (error_ != SQLITE_OK) return error_;
    if (statement_ == nullptr) return SQLITE_MISUSE;
    int rc = sqlite3_step(statement_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) note(rc);
    return rc;
}

int Statement::run() {
    int rc = step();
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(statement_, column); }

int Statement::columnType(int column) const { return sqlite3_column_type(statement_, column); }

std::string Statement::columnText(int column) const {
    const unsigned char *text = sqlite3_column_text(statement_, column);
    int length = sqlite3_column_bytes(statement_, column);
    if (text == nullptr || length <= 0) return {};
    return std::string(reinterpret_cast<const char *>(text), static_cast<size_t>(length));
}

std::vector<uint8_t> Statement::columnBlob(int column) const {
    const auto *bytes = static_cast<const uint8_t *>(sqlite3_column_blob(statement_, column));
    int length = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr || length <= 0) return {};
    return std::vector<uint8_t>(bytes, bytes + length);
}

} // namespace zephrane::registry::detail
