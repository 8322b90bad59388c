// store_session.cpp - opening, checking and creating the registry database, and
// the scoped transactions of store_session.h.
//
// The database is opened lazily by the first call that needs it and kept open
// for the life of the process. A file that is missing is created only by a
// write; a file that exists but is not a registry of ours is reported and left
// exactly as it is.
#include "store_session.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "key_path.h"
#include "sql_statement.h"
#include "zephrane/terminal_text.h"

namespace zephrane::registry::detail {
namespace {

// Marks a database as a Zephrane registry ("ZREG"), so that a foreign SQLite
// file is never taken for an empty one and written into.
constexpr int64_t kApplicationId = 0x5A524547;
constexpr int64_t kSchemaVersion = 1;
// Long enough to wait out any other writer: their transactions are short.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char *kCreateSchema = R"sql(
CREATE TABLE reg_keys (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES reg_keys(id),
    name   TEXT NOT NULL COLLATE NOCASE,
    UNIQUE (parent, name)
);
CREATE INDEX reg_keys_by_parent ON reg_keys(parent, id);
CREATE TABLE reg_values (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    key_id INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,
    name   TEXT NOT NULL COLLATE NOCASE,
    type   INTEGER NOT NULL,
    data,
    UNIQUE (key_id, name)
);
INSERT INTO reg_keys(id, parent, name) VALUES (1, NULL, 'HKEY_LOCAL_MACHINE'), (2, NULL, 'HKEY_USERS');
PRAGMA application_id = 1515341127;
PRAGMA user_version = 1;
)sql";
static_assert(kApplicationId == 1515341127, "the schema text repeats the application id");
static_assert(kLocalMachineId == 1 && kUsersId == 2, "the schema text creates the root keys with these ids");

enum class Content { Registry, Empty, Faulty };

struct StoreState {
    std::mutex mutex;
    std::string chosenPath; // from UseDatabase; empty: the environment decides
    sqlite3 *db = nullptr;
    std::string openPath;
    pid_t ownerPid = 0;
    bool writable = false;
    bool hasSchema = false;
    std::string resolvedPath; // openPath with its folders' links resolved
    bool created = false;     // this process made the file and has not given it a schema yet
    std::string lastReport;
    // Connections inherited through fork() belong to the parent: closing them
    // here could disturb its locks, so they are set aside, never used again.
    std::vector<sqlite3 *> inherited;

    ~StoreState() {
        if (db != nullptr && ownerPid == getpid()) sqlite3_close(db);
    }
};

StoreState &Store() {
    static StoreState state;
    return state;
}

std::string HomeDirectory() {
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

std::string PathFromEnvironment() {
    if (const char *path = std::getenv("ZEPHRANE_REGISTRY"); path != nullptr && *path != '\0') return path;
    // XDG asks that a relative XDG_DATA_HOME be ignored.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::string(data) + "/zephrane/registry.db";
    std::string home = HomeDirectory();
    if (home.empty()) return {};
    return home + "/.local/share/zephrane/registry.db";
}

std::string PathOf(const StoreState &store) {
    return store.chosenPath.empty() ? PathFromEnvironment() : store.chosenPath;
}

// SQLite's "database is locked" says neither that the call waited nor for
// how long.
std::string LockedText() {
    return "the database is locked by another process (gave up after waiting " +
           std::to_string(kBusyTimeoutMs / 1000) + " s)";
}

bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY; }

// The reason of a failed SQLite call, in the words of the reports.
std::string FailureText(sqlite3 *db, int rc) {
    if (IsBusy(rc)) return LockedText();
    const char *message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string text = message != nullptr ? message : sqlite3_errstr(rc);
    if ((rc & 0xFF) == SQLITE_CORRUPT) text = "the database is damaged: " + text;
    return text;
}

// One line per fault; the same fault met again right after is not repeated.
RegStatus Report(StoreState &store, const std::string &path, std::string_view reason) {
    std::string line = "zephrane registry: ";
    line += path.empty() ? "(no path)" : path;
    line += ": ";
    line += reason;
    if (line != store.lastReport) {
        // The path comes from the environment: its controls go out escaped.
        std::fprintf(stderr, "%s\n", zephrane::terminal::Escaped(line).c_str());
        store.lastReport = std::move(line);
    }
    return REG_STORE_ERROR;
}

RegStatus ReportSqlite(StoreState &store, const std::string &path, sqlite3 *db, int rc) {
    return Report(store, path, FailureText(db, rc));
}

void DropConnection(StoreState &store) {
    if (store.db == nullptr) return;
    if (store.ownerPid == getpid()) {
        sqlite3_close(store.db);
    } else {
        store.inherited.push_back(store.db);
    }
    store.db = nullptr;
    store.openPath.clear();
    store.hasSchema = false;
    store.writable = false;
}

int Execute(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

bool QueryNumber(sqlite3 *db, const char *sql, int64_t &value) {
    Statement statement(db, sql);
    if (statement.step() != SQLITE_ROW) return false;
    value = statement.columnInt(0);
    return true;
}

Content InspectSnapshot(sqlite3 *db, std::string &reason);

// Decides what the open file holds; `reason` explains a fault. The checks
// read one snapshot, so a schema another process commits meanwhile is seen
// either whole or not at all, never as tables without their marker.
Content Inspect(sqlite3 *db, std::string &reason) {
    if (sqlite3_get_autocommit(db) == 0) return InspectSnapshot(db, reason);
    if (int rc = Execute(db, "BEGIN"); rc != SQLITE_OK) {
        reason = FailureText(db, rc);
        return Content::Faulty;
    }
    Content content = InspectSnapshot(db, reason);
    Execute(db, "ROLLBACK");
    return content;
}

Content InspectSnapshot(sqlite3 *db, std::string &reason) {
    int64_t applicationId = 0, version = 0, objects = 0;
    // The first read of the header is where a file that is not SQLite fails.
    if (!QueryNumber(db, "PRAGMA application_id", applicationId) ||
        !QueryNumber(db, "PRAGMA user_version", version) ||
        !QueryNumber(db, "SELECT count(*) FROM sqlite_schema", objects)) {
        reason = FailureText(db, sqlite3_extended_errcode(db));
        return Content::Faulty;
    }
    if (applicationId != kApplicationId) {
        if (applicationId == 0 && objects == 0) return Content::Empty;
        reason = "not a Zephrane registry database (it holds other tables)";
        return Content::Faulty;
    }
    if (version != kSchemaVersion) {
        reason = "registry schema version " + std::to_string(version) + " is not supported";
        return Content::Faulty;
    }
    Statement keys(db, "SELECT id, parent, name FROM reg_keys LIMIT 0");
    Statement values(db, "SELECT id, key_id, name, type, data FROM reg_values LIMIT 0");
    if (keys.step() != SQLITE_DONE || values.step() != SQLITE_DONE) {
        reason = "the registry tables are missing or damaged";
        return Content::Faulty;
    }
    // A file cut short or with damaged pages may still answer the checks
    // above, and a write would then build on the damage: every page is read
    // once, when the process first opens the database (a registry is small).
    Statement check(db, "PRAGMA quick_check(1)");
    int rc = check.step();
    if (rc != SQLITE_ROW || check.columnText(0) != "ok") {
        if (rc != SQLITE_ROW) {
            reason = FailureText(db, rc);
            return Content::Faulty;
        }
        // One line, as every report is.
        std::string finding = check.columnText(0);
        std::replace(finding.begin(), finding.end(), '\n', ' ');
        reason = "the database is damaged: " + finding;
        return Content::Faulty;
    }
    return Content::Registry;
}

// WAL lets readers go on while one process writes; the mode stays with the
// file. The switch needs the file to itself and SQLite does not wait for that
// through the busy handler, so two processes creating the registry at once
// would fail here: retry within the busy timeout instead.
int SwitchToWal(sqlite3 *db) {
    constexpr int kPauseMs = 5;
    for (int waited = 0;; waited += kPauseMs) {
        Statement journal(db, "PRAGMA journal_mode=WAL");
        int rc = journal.step();
        if (rc == SQLITE_ROW) return SQLITE_OK; // the mode in force, "wal" where the file system allows it
        if (rc != SQLITE_BUSY || waited >= kBusyTimeoutMs) return rc;
        sqlite3_sleep(kPauseMs);
    }
}

RegStatus CreateSchema(StoreState &store, const std::string &path) {
    sqlite3 *db = store.db;
    if (int rc = SwitchToWal(db); rc != SQLITE_OK) return ReportSqlite(store, path, db, rc);
    if (int rc = Execute(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return ReportSqlite(store, path, db, rc);
    // Another process may have created the schema while this one waited for the lock.
    std::string reason;
    Content content = Inspect(db, reason);
    int rc = SQLITE_OK;
    if (content == Content::Empty) rc = Execute(db, kCreateSchema);
    if (content == Content::Faulty || rc != SQLITE_OK) {
        RegStatus status = content == Content::Faulty ? Report(store, path, reason) : ReportSqlite(store, path, db, rc);
        Execute(db, "ROLLBACK");
        return status;
    }
    if (rc = Execute(db, "COMMIT"); rc != SQLITE_OK) {
        RegStatus status = ReportSqlite(store, path, db, rc);
        Execute(db, "ROLLBACK");
        return status;
    }
    store.hasSchema = true;
    return REG_OK;
}

// Creates the missing directories of `directory`, each one for its owner
// alone (0700): the registry may hold what other users must not read.
// Directories that exist are left as they are.
bool MakeDirectories(const std::filesystem::path &directory, std::string &error) {
    std::filesystem::path partial;
    for (const std::filesystem::path &part : directory) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        error = partial.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Creates a new database file in its (existing) folder, empty and readable
// by its owner alone; the schema follows on the connection. A file another
// process created first is taken as it is; *created tells which.
RegStatus CreateFile(StoreState &store, const std::string &path, bool *created) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return Report(store, path, std::string("cannot create it: ") + std::strerror(errno));
    *created = fd >= 0;
    if (fd >= 0) close(fd);
    return REG_OK;
}

// After a failed start: an empty file this process made is no registry and
// must not be left to look like one.
void RemoveCreatedFile(StoreState &store) {
    if (!store.created) return;
    store.created = false;
    struct stat info {};
    if (lstat(store.resolvedPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
        unlink(store.resolvedPath.c_str());
}

// The path with every link of its folders resolved, the file's own name
// kept: SQLite refuses a link anywhere in the name it opens, and only the
// file's own place must not be one. A missing folder is made for a write.
RegStatus ResolveFolders(StoreState &store, const std::string &path, Access access, std::string *resolved) {
    const std::filesystem::path named(path);
    std::filesystem::path parent = named.parent_path();
    if (parent.empty()) parent = ".";
    char *real = realpath(parent.c_str(), nullptr);
    if (real == nullptr && errno == ENOENT) {
        if (access == Access::Read) return REG_NOT_FOUND; // reading never creates anything
        std::string error;
        if (!MakeDirectories(parent, error)) return Report(store, path, "cannot create its directory: " + error);
        real = realpath(parent.c_str(), nullptr);
    }
    if (real == nullptr) return Report(store, path, "its directory: " + std::string(std::strerror(errno)));
    *resolved = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + named.filename().string();
    std::free(real);
    return REG_OK;
}

// The registry names the plug-ins a program loads: one that another user
// may change would run that user's code. As ssh does for its files, the
// database and its folder must belong to this user or root, and nobody else
// may write them (a folder others may write only with the sticky bit, as
// /tmp, where they cannot replace this user's file).
RegStatus CheckTrust(StoreState &store, const std::string &path, const char *what, const struct stat &info) {
    const bool foreignOwner = info.st_uid != geteuid() && info.st_uid != 0;
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
                             !(S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0);
    if (!foreignOwner && !othersWrite) return REG_OK;
    const struct passwd *owner = getpwuid(info.st_uid);
    char text[320];
    std::snprintf(text, sizeof text,
                  "%s is owned by %s (uid %u) with mode %04o; refused: only its user or root may own it, and "
                  "nobody else may write it",
                  what, owner != nullptr ? owner->pw_name : "an unknown user", static_cast<unsigned>(info.st_uid),
                  static_cast<unsigned>(info.st_mode & 07777));
    return Report(store, path, text);
}

RegStatus OpenFile(StoreState &store, const std::string &path, Access access) {
    store.created = false;
    std::string resolved;
    if (RegStatus status = ResolveFolders(store, path, access, &resolved); status != REG_OK) return status;
    struct stat folder {};
    if (stat(std::filesystem::path(resolved).parent_path().c_str(), &folder) != 0)
        return Report(store, path, "its directory: " + std::string(std::strerror(errno)));
    if (RegStatus status = CheckTrust(store, path, "its directory", folder); status != REG_OK) return status;
    struct stat info {};
    // The file's own place must be the database: a symbolic link could lead
    // the writes of whoever runs the program into any file that user may write.
    bool exists = lstat(resolved.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return Report(store, path, std::strerror(errno));
    if (exists && S_ISLNK(info.st_mode)) return Report(store, path, "a symbolic link, refused (name the file itself)");
    if (exists && !S_ISREG(info.st_mode)) return Report(store, path, "not a regular file");
    if (exists) {
        if (RegStatus status = CheckTrust(store, path, "the file", info); status != REG_OK) return status;
    } else {
        if (access == Access::Read) return REG_NOT_FOUND; // reading never creates the file
        store.resolvedPath = resolved;
        if (RegStatus status = CreateFile(store, resolved, &store.created); status != REG_OK) return status;
    }

    // A file we may read but not write still serves reads; SQLite reads a
    // WAL database it cannot write only when told so up front. SQLite never
    // creates the file (CreateFile did) and never follows a link planted
    // after the check above.
    bool writable = ::access(resolved.c_str(), W_OK) == 0;
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(resolved.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = Execute(db, "PRAGMA foreign_keys=ON");
    }
    if (rc != SQLITE_OK) {
        RegStatus status = ReportSqlite(store, path, db, rc);
        sqlite3_close(db);
        RemoveCreatedFile(store);
        return status;
    }
    store.db = db;
    store.openPath = path;
    store.resolvedPath = resolved;
    store.ownerPid = getpid();
    store.writable = writable;
    store.hasSchema = false;
    return REG_OK;
}

// Makes store.db a usable registry connection for `access`.
RegStatus Connect(StoreState &store, Access access) {
    std::string path = PathOf(store);
    if (path.empty()) return Report(store, path, "no database path (HOME is not set)");
    if (store.db != nullptr && (store.ownerPid != getpid() || store.openPath != path)) DropConnection(store);
    if (store.db == nullptr) {
        if (RegStatus status = OpenFile(store, path, access); status != REG_OK) return status;
    }
    if (!store.hasSchema) {
        std::string reason;
        Content content = Inspect(store.db, reason);
        if (content == Content::Faulty) {
            RegStatus status = Report(store, path, reason);
            DropConnection(store); // a later call looks at the file afresh
            return status;
        }
        if (content == Content::Registry) {
            store.hasSchema = true;
        } else if (access == Access::Read) {
            return REG_NOT_FOUND;
        } else if (!store.writable) {
            return Report(store, path, "the database is read-only");
        } else if (RegStatus status = CreateSchema(store, path); status != REG_OK) {
            DropConnection(store);
            RemoveCreatedFile(store);
            return status;
        } else {
            store.created = false;
        }
    }
    if (access == Access::Write && !store.writable) return Report(store, path, "the database is read-only");
    return REG_OK;
}

} // namespace

Session::Session(Access access) : lock_(Store().mutex) {
    StoreState &store = Store();
    status_ = Connect(store, access);
    if (status_ != REG_OK) return;
    db_ = store.db;
    int rc = Execute(db_, access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    if (rc != SQLITE_OK) {
        status_ = storeError(rc);
        return;
    }
    open_ = true;
}

Session::~Session() {
    if (open_ && sqlite3_get_autocommit(db_) == 0) Execute(db_, "ROLLBACK");
}

RegStatus Session::storeError(int rc) {
    StoreState &store = Store();
    return ReportSqlite(store, store.openPath, db_, rc);
}

RegStatus Session::storeError(std::string_view reason) {
    StoreState &store = Store();
    return Report(store, store.openPath, reason);
}

RegStatus Session::commit() {
    if (!open_) return status_;
    int rc = Execute(db_, "COMMIT");
    if (rc != SQLITE_OK) return storeError(rc);
    open_ = false;
    return REG_OK;
}

std::string CurrentDatabasePath() {
    StoreState &store = Store();
    std::lock_guard lock(store.mutex);
    return PathOf(store);
}

void ChooseDatabase(std::string path) {
    StoreState &store = Store();
    std::lock_guard lock(store.mutex);
    DropConnection(store);
    store.chosenPath = std::move(path);
    store.lastReport.clear();
}

} // namespace zephrane::registry::detail
