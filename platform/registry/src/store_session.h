// store_session.h - the process's one connection to the registry database and
// the scoped transaction through which every registry call reaches it.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <string_view>

#include "zephrane/registry.h"

namespace zephrane::registry::detail {

enum class Access { Read, Write };

// Holds the store's lock for its lifetime, opens the database when needed and
// runs one transaction: BEGIN for reads (one consistent snapshot), BEGIN
// IMMEDIATE for writes (takes the write lock up front, waiting out other
// writers through the busy timeout). An uncommitted transaction rolls back.
class Session {
public:
    explicit Session(Access access);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // REG_OK when open; REG_NOT_FOUND when reading a database that does not
    // exist yet; REG_STORE_ERROR (already reported) otherwise.
    RegStatus status() const { return status_; }
    sqlite3 *db() const { return db_; }

    // Reports the failed SQLite result `rc` on stderr; gives REG_STORE_ERROR.
    RegStatus storeError(int rc);
    // Reports a fault found in the stored data itself.
    RegStatus storeError(std::string_view reason);
    RegStatus commit();

private:
    std::unique_lock<std::mutex> lock_;
    sqlite3 *db_ = nullptr;
    RegStatus status_ = REG_STORE_ERROR;
    bool open_ = false;
};

// The path in use: the chosen one, else the environment's. Takes the lock.
std::string CurrentDatabasePath();
void ChooseDatabase(std::string path);

} // namespace zephrane::registry::detail
