// sql_statement.h - a prepared SQLite statement owned for one use, with bound parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zephrane::registry::detail {

// Prepares on construction and finalizes on destruction. Bind and prepare
// failures are remembered, so a caller checks once, at step().
class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters are numbered from 1, as in SQLite.
    Statement &bind(int index, int64_t number);
    Statement &bind(int index, std::string_view text);
    Statement &bindBlob(int index, std::span<const uint8_t> bytes);

    // SQLITE_ROW, SQLITE_DONE or the first error met since preparing.
    int step();
    // Steps a statement that returns no rows: SQLITE_DONE or an error.
    int run();

    int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    std::vector<uint8_t> columnBlob(int column) const;
    int columnType(int column) const;

private:
    void note(int rc);

    sqlite3_stmt *statement_ = nullptr;
    int error_ = SQLITE_OK;
};

} // namespace zephrane::registry::detail
