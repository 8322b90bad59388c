// registry_file_test.cpp - the database file: where it lives, that reads never
// create it, that foreign or damaged files are reported and left untouched,
// and that two processes writing at once lose nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "temp_registry.h"
#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace zephrane::registry {
namespace {

using FileTest = testing::TempRegistry;
using testing::ReadFile;
using testing::WriteFile;

void RunSql(const std::string &path, const char *sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(FileTest, ReadsOfAMissingDatabaseCreateNothing) {
    std::string path = (dir() / "not" / "yet" / "registry.db").string();
    UseDatabase(path);
    Key key;
    EXPECT_EQ(OpenKey("HKLM\\SOFTWARE", key), REG_NOT_FOUND);
    char buffer[16];
    EXPECT_EQ(RegReadString("SOFTWARE", "x", "dflt", buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "dflt");
    uint32_t number = 9;
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), -1);
    std::string text;
    EXPECT_EQ(ExportRegText("HKLM", text), REG_NOT_FOUND);
    EXPECT_EQ(DeleteKey("HKLM\\SOFTWARE"), REG_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(dir() / "not"));

    // The first write makes the directories and the file.
    EXPECT_EQ(RegWriteDword("SOFTWARE", "x", 3), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), 0);
    EXPECT_EQ(number, 3u);
}

TEST_F(FileTest, AnEmptyFileIsAnEmptyRegistry) {
    WriteFile(dbPath(), "");
    Key key;
    EXPECT_EQ(OpenKey("HKLM\\A", key), REG_NOT_FOUND);
    ASSERT_EQ(CreateKey("HKLM\\A", key), REG_OK);
    EXPECT_EQ(OpenKey("HKLM\\A", key), REG_OK);
}

TEST_F(FileTest, TheDatabaseIsInWalMode) {
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    UseDatabase("");
    // The mode is recorded in the file header: bytes 18 and 19 are 2 for WAL.
    std::string header = ReadFile(dbPath()).substr(0, 20);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

TEST(DatabasePathTest, ChosenPathThenEnvironment) {
    struct Case {
        const char *chosen, *registry, *xdg, *home, *expected;
    };
    const Case cases[] = {
        {"/c/r.db", "/e/r.db", "/x", "/h", "/c/r.db"},
        {"", "/e/r.db", "/x", "/h", "/e/r.db"},
        {"", "", "/x", "/h", "/x/zephrane/registry.db"},
        {"", nullptr, "relative", "/h", "/h/.local/share/zephrane/registry.db"},
        {"", nullptr, nullptr, "/h", "/h/.local/share/zephrane/registry.db"},
    };
    auto set = [](const char *name, const char *value) {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        set("ZEPHRANE_REGISTRY", c.registry);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        UseDatabase(c.chosen);
        EXPECT_EQ(DatabasePath(), c.expected);
    }
    UseDatabase("");
}

// Files that exist but are no registry of ours: every call fails with a
// message, and the file keeps every byte.
struct ForeignFile {
    const char *label;
    std::function<void(const std::string &path)> make;
    const char *reason; // part of the message on stderr
};

void PrintTo(const ForeignFile &file, std::ostream *out) { *out << file.label; }

class ForeignFileTest : public testing::TempRegistry, public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(ForeignFileTest, IsReportedAndLeftUnchanged) {
    GetParam().make(dbPath());
    UseDatabase(dbPath()); // drop any connection the maker used
    const std::string before = ReadFile(dbPath());
    ASSERT_FALSE(before.empty());

    ::testing::internal::CaptureStderr();
    Key key;
    EXPECT_EQ(OpenKey("HKLM\\SOFTWARE", key), REG_STORE_ERROR);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message.rfind("zephrane registry: " + dbPath() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreateKey("HKLM\\SOFTWARE\\New", key), REG_STORE_ERROR);
    EXPECT_EQ(RegWriteString("SOFTWARE", "x", "y"), -1);
    EXPECT_EQ(RegWriteDword("SOFTWARE", "x", 1), -1);
    char buffer[8];
    EXPECT_EQ(RegReadString("SOFTWARE", "x", "d", buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "d");
    std::string error, text;
    EXPECT_EQ(ImportRegText("REGEDIT4\n[HKLM\\A]\n\"x\"=\"y\"\n", error), REG_STORE_ERROR);
    EXPECT_EQ(ExportRegText("HKLM", text), REG_STORE_ERROR);
    EXPECT_EQ(DeleteKey("HKLM\\SOFTWARE"), REG_STORE_ERROR);
    ::testing::internal::GetCapturedStderr();

    UseDatabase("");
    EXPECT_EQ(ReadFile(dbPath()), before);
}

void MakeRandomBytes(const std::string &path) {
    std::mt19937 random(20240601);
    std::string bytes(3 * 4096, '\0');
    for (char &c : bytes) c = static_cast<char>(random());
    testing::WriteFile(path, bytes);
}

void MakeForeignSchema(const std::string &path) {
    RunSql(path, "CREATE TABLE contacts(name TEXT, phone TEXT); INSERT INTO contacts VALUES('a', '1');");
}

void MakeNewerRegistry(const std::string &path) {
    UseDatabase(path);
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    UseDatabase("");
    RunSql(path, "PRAGMA user_version = 99;");
}

void MakeRegistryWithoutTables(const std::string &path) {
    UseDatabase(path);
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    UseDatabase("");
    RunSql(path, "DROP TABLE reg_values;");
}

// A registry of a few dozen pages: 300 values of 200 bytes under one key.
void MakeLargerRegistry(const std::string &path) {
    UseDatabase(path);
    std::string error;
    std::string text = "REGEDIT4\n[HKLM\\SOFTWARE\\Big]\n";
    for (int i = 0; i < 300; ++i) text += "\"v" + std::to_string(i) + "\"=\"" + std::string(200, 'a' + i % 26) + "\"\n";
    ASSERT_EQ(ImportRegText(text, error), REG_OK) << error;
    UseDatabase(""); // the last connection folds the log into the file
    ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
}

void MakeTruncatedRegistry(const std::string &path) {
    MakeLargerRegistry(path);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

// Page 5 and on hold the values; one of their pages is overwritten with
// bytes that are no b-tree page.
void MakeDamagedPageRegistry(const std::string &path) {
    MakeLargerRegistry(path);
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 12u * 4096);
    std::fill(bytes.begin() + 10 * 4096, bytes.begin() + 11 * 4096, '\x5a');
    WriteFile(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignFileTest,
    ::testing::Values(ForeignFile{"RandomBytes", MakeRandomBytes, "not a database"},
                      ForeignFile{"ForeignSchema", MakeForeignSchema, "not a Zephrane registry"},
                      ForeignFile{"NewerSchema", MakeNewerRegistry, "version 99"},
                      ForeignFile{"MissingTables", MakeRegistryWithoutTables, "missing or damaged"},
                      ForeignFile{"Truncated", MakeTruncatedRegistry, "damaged"},
                      ForeignFile{"DamagedPage", MakeDamagedPageRegistry, "damaged"}),
    [](const ::testing::TestParamInfo<ForeignFile> &file) { return std::string(file.param.label); });

TEST_F(FileTest, APathThatIsADirectoryIsReported) {
    std::filesystem::create_directory(dbPath());
    ::testing::internal::CaptureStderr();
    Key key;
    EXPECT_EQ(CreateKey("HKLM\\A", key), REG_STORE_ERROR);
    EXPECT_EQ(OpenKey("HKLM\\A", key), REG_STORE_ERROR);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("zephrane registry: " + dbPath() + ": not a regular file"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dbPath()));
}

TEST_F(FileTest, AReadOnlyFileServesReadsAndRefusesWrites) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 5), 0);
    UseDatabase("");
    ASSERT_EQ(chmod(dbPath().c_str(), 0444), 0);
    UseDatabase(dbPath());
    uint32_t number = 0;
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), 0);
    EXPECT_EQ(number, 5u);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RegWriteDword("SOFTWARE", "x", 6), -1);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), 0);
    EXPECT_EQ(number, 5u);
}

// Two processes start together on a database that does not exist yet and
// each writes 200 values to the same key.
TEST_F(FileTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWriters = 2;
    constexpr int kValuesEach = 200;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[kWriters];
    for (int writer = 0; writer < kWriters; ++writer) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char byte;
            (void)!read(gate[0], &byte, 1); // returns when the parent closes the gate
            UseDatabase(dbPath());
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
                if (RegWriteDword("SOFTWARE\\Race", name.c_str(), static_cast<uint32_t>(i)) != 0) ++failures;
            }
            _exit(failures > 100 ? 100 : failures);
        }
        children[writer] = child;
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes in one writer";
    }
    Key key;
    ASSERT_EQ(OpenKey("HKLM\\SOFTWARE\\Race", key), REG_OK);
    std::vector<std::string> names;
    ASSERT_EQ(ListValues(key, names), REG_OK);
    EXPECT_EQ(names.size(), static_cast<size_t>(kWriters * kValuesEach));
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kValuesEach; ++i) {
            std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
            uint32_t number = 0;
            ASSERT_EQ(RegReadDword("SOFTWARE\\Race", name.c_str(), &number), 0) << name;
            EXPECT_EQ(number, static_cast<uint32_t>(i));
        }
    }
}

// ---- Files of the right kind, in the wrong place -------------------------

TEST_F(FileTest, ANewDatabaseAndItsDirectoriesAreForTheOwnerAlone) {
    mode_t previous = umask(022);
    std::string path = (dir() / "new" / "deeper" / "registry.db").string();
    UseDatabase(path);
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    umask(previous);
    auto mode = [](const std::filesystem::path &p) {
        struct stat info {};
        return lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
    };
    EXPECT_EQ(mode(dir() / "new"), 0700u);
    EXPECT_EQ(mode(dir() / "new" / "deeper"), 0700u);
    EXPECT_EQ(mode(path), 0600u);
    // SQLite gives its log and index the database file's mode.
    for (const char *suffix : {"-wal", "-shm"}) {
        if (std::filesystem::exists(path + suffix)) {
            EXPECT_EQ(mode(path + suffix), 0600u) << suffix;
        }
    }
    // A directory that exists keeps its mode.
    ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
    UseDatabase((dir() / "beside.db").string());
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    EXPECT_EQ(mode(dir()), 0755u);
    EXPECT_EQ(mode(dir() / "beside.db"), 0600u);
}

TEST_F(FileTest, ADatabasePathThatIsASymbolicLinkIsRefused) {
    std::string real = (dir() / "real.db").string();
    UseDatabase(real);
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    UseDatabase("");
    const std::string before = ReadFile(real);
    std::string victim = (dir() / "victim.txt").string();
    WriteFile(victim, "");
    std::string dangling = (dir() / "dangling.db").string();
    ASSERT_EQ(symlink(real.c_str(), dbPath().c_str()), 0);
    ASSERT_EQ(symlink((dir() / "absent.db").c_str(), dangling.c_str()), 0);
    std::string linkToVictim = (dir() / "victim.db").string();
    ASSERT_EQ(symlink(victim.c_str(), linkToVictim.c_str()), 0);
    for (const std::string &link : {dbPath(), dangling, linkToVictim}) {
        UseDatabase(link);
        ::testing::internal::CaptureStderr();
        uint32_t number = 0;
        EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), -1) << link;
        EXPECT_EQ(RegWriteDword("SOFTWARE", "x", 2), -1) << link;
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(link + ": a symbolic link, refused"), std::string::npos) << message;
    }
    UseDatabase("");
    EXPECT_EQ(ReadFile(real), before);
    EXPECT_EQ(ReadFile(victim), "") << "nothing was written through a link";
    EXPECT_FALSE(std::filesystem::exists(dir() / "absent.db")) << "nothing was created through a link";
}

// ---- A damaged key tree ----------------------------------------------------

TEST_F(FileTest, WalksOfTheKeyTreeStopAtACycleAndReportIt) {
    alarm(60); // a walk that goes round for ever ends the test instead of the run
    ASSERT_EQ(RegWriteString("SOFTWARE\\A", "v", "kept"), 0);
    Key software;
    ASSERT_EQ(OpenKey("HKLM\\SOFTWARE", software), REG_OK);
    const std::string softwareId = std::to_string(software.id);
    UseDatabase("");
    struct Case {
        const char *what;
        std::string damage;
        bool deleteMeetsTheCycle; // the subtree of SOFTWARE holds the root
    } cases[] = {
        {"a root that is its own parent", "UPDATE reg_keys SET parent = 1 WHERE id = 1;", false},
        {"a root below its own subkey", "UPDATE reg_keys SET parent = " + softwareId + " WHERE id = 1;", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunSql(dbPath(), c.damage.c_str());
        UseDatabase(dbPath());
        ::testing::internal::CaptureStderr();
        std::string text;
        EXPECT_EQ(ExportRegText("HKLM", text), REG_STORE_ERROR);
        EXPECT_TRUE(text.empty());
        if (c.deleteMeetsTheCycle) {
            EXPECT_EQ(DeleteKey("HKLM\\SOFTWARE"), REG_STORE_ERROR);
        }
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("the key tree is damaged"), std::string::npos) << message;
        // What lies outside the cycle is still read and written.
        EXPECT_EQ(ExportRegText("HKLM\\SOFTWARE\\A", text), REG_OK);
        EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"kept\"\n");
        char buffer[16];
        EXPECT_EQ(RegReadString("SOFTWARE\\A", "v", "", buffer, sizeof buffer), 0) << "the delete removed nothing";
        EXPECT_STREQ(buffer, "kept");
        UseDatabase("");
        RunSql(dbPath(), "UPDATE reg_keys SET parent = NULL WHERE id = 1;");
    }
    alarm(0);
}

// ---- Another process holding the database ----------------------------------

// A process that takes the write lock on the database with its own
// connection, changes x under SOFTWARE to `value`, and commits when told
// (or after holdMs when no one tells it).
class LockHolder {
public:
    LockHolder(const std::string &path, const char *lockSql, uint32_t value, int holdMs) {
        if (pipe(ready_) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ != 0) {
            close(ready_[1]);
            close(release_[0]);
            return;
        }
        close(ready_[0]);
        close(release_[1]);
        sqlite3 *db = nullptr;
        std::string update = "UPDATE reg_values SET data = " + std::to_string(value) + " WHERE name = 'x'";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, lockSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(2);
        (void)!write(ready_[1], "r", 1);
        pollfd wait{release_[0], POLLIN, 0};
        poll(&wait, 1, holdMs);
        _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 3);
    }
    ~LockHolder() { Release(); }

    bool WaitUntilHeld() {
        char byte;
        return pid_ > 0 && read(ready_[0], &byte, 1) == 1;
    }
    // Tells it to commit; true when it committed and ended.
    bool Release() {
        if (pid_ <= 0) return false;
        close(release_[1]);
        close(ready_[0]);
        int status = 0;
        bool ok = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return ok;
    }

private:
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(FileTest, AWriterWaitsForAnotherProcessThenGivesUpClearly) {
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    uint32_t number = 0;
    {
        // Held for a second: the write waits and then goes through.
        LockHolder holder(dbPath(), "BEGIN IMMEDIATE", 2, 1000);
        ASSERT_TRUE(holder.WaitUntilHeld());
        EXPECT_EQ(RegWriteDword("SOFTWARE", "y", 5), 0);
        EXPECT_TRUE(holder.Release());
    }
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), 0);
    EXPECT_EQ(number, 2u);

    // Held past the busy timeout: reads go on from the last commit, the
    // write fails with a message that says why, and nothing is lost.
    LockHolder holder(dbPath(), "BEGIN IMMEDIATE", 3, 60000);
    ASSERT_TRUE(holder.WaitUntilHeld());
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), 0);
    EXPECT_EQ(number, 2u);
    ::testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RegWriteDword("SOFTWARE", "y", 6), -1);
    double waited = SecondsSince(start);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(waited, 5.0) << "it gave up without waiting";
    EXPECT_NE(message.find(dbPath() + ": the database is locked by another process (gave up after waiting 10 s)"),
              std::string::npos)
        << message;
    EXPECT_TRUE(holder.Release());
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), 0);
    EXPECT_EQ(number, 3u) << "the other process's write is kept";
    EXPECT_EQ(RegReadDword("SOFTWARE", "y", &number), 0);
    EXPECT_EQ(number, 5u) << "the refused write changed nothing";
    EXPECT_EQ(RegWriteDword("SOFTWARE", "y", 6), 0);
}

TEST_F(FileTest, AReaderWaitsOutAnExclusiveLockThenGivesUpClearly) {
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    UseDatabase(dbPath()); // a fresh connection, as a new process has
    LockHolder holder(dbPath(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", 4, 60000);
    ASSERT_TRUE(holder.WaitUntilHeld());
    ::testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    uint32_t number = 0;
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), -1);
    double waited = SecondsSince(start);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(waited, 5.0) << "it gave up without waiting";
    EXPECT_NE(message.find("the database is locked by another process"), std::string::npos) << message;
    EXPECT_TRUE(holder.Release());
    UseDatabase(dbPath());
    EXPECT_EQ(RegReadDword("SOFTWARE", "x", &number), 0);
    EXPECT_EQ(number, 4u);
}

// ---- A full file system ----------------------------------------------------

// A small tmpfs in a mount namespace of this test process alone.
class SmallFileSystem {
public:
    bool Mount(std::string &why) {
        if (geteuid() != 0) {
            why = "needs root to mount a tmpfs";
            return false;
        }
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = std::string("cannot make a private mount namespace: ") + std::strerror(errno);
            return false;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "zreg-full-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            why = std::strerror(errno);
            return false;
        }
        dir_ = pattern;
        if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") != 0) {
            why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    const std::string &dir() const { return dir_; }

    // Writes a file until the file system is full.
    static void Fill(const std::string &path) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

TEST(RegistryFullDisk, AWriteThatDoesNotFitIsRefusedAndKeepsTheOldValue) {
    SmallFileSystem fs;
    std::string why;
    if (!fs.Mount(why)) GTEST_SKIP() << why;
    std::string path = fs.dir() + "/registry.db";
    UseDatabase(path);
    ASSERT_EQ(RegWriteString("SOFTWARE\\Zephrane", "v", "old"), 0);
    std::string filler = fs.dir() + "/filler";
    SmallFileSystem::Fill(filler);

    const std::string big(200 * 1024, 'n');
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RegWriteString("SOFTWARE\\Zephrane", "v", big.c_str()), -1);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(path + ": database or disk is full"), std::string::npos) << message;
    char buffer[8];
    EXPECT_EQ(RegReadString("SOFTWARE\\Zephrane", "v", "", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "old");

    // With room again, the same write goes through, and a new process finds
    // the database whole.
    ASSERT_EQ(unlink(filler.c_str()), 0);
    EXPECT_EQ(RegWriteString("SOFTWARE\\Zephrane", "v", big.c_str()), 0);
    UseDatabase("");
    UseDatabase(path);
    Key key;
    Value value;
    ASSERT_EQ(OpenKey("HKLM\\SOFTWARE\\Zephrane", key), REG_OK);
    ASSERT_EQ(ReadValue(key, "v", value), REG_OK);
    EXPECT_EQ(value.text, big);
    UseDatabase("");
}

TEST(RegistryFullDisk, AFailedFirstWriteLeavesNoEmptyFile) {
    SmallFileSystem fs;
    std::string why;
    if (!fs.Mount(why)) GTEST_SKIP() << why;
    SmallFileSystem::Fill(fs.dir() + "/filler");
    const std::string path = fs.dir() + "/registry.db";
    UseDatabase(path);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RegWriteDword("SOFTWARE", "x", 1), -1);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    UseDatabase("");
    EXPECT_FALSE(std::filesystem::exists(path)) << "an empty file passes for a registry afterwards";
}

// ---- Folders reached through links ------------------------------------------

// Only the file's own place must not be a link: a HOME, a data folder or a
// folder named in ZEPHRANE_REGISTRY may be reached through one, as where
// /home itself is a link.
TEST_F(FileTest, FoldersReachedThroughLinksServeTheRegistry) {
    const std::filesystem::path real = dir() / "real-home";
    std::filesystem::create_directories(real);
    ASSERT_EQ(symlink(real.c_str(), (dir() / "home").c_str()), 0);
    ASSERT_EQ(symlink("home", (dir() / "home-again").c_str()), 0);
    struct Case {
        const char *name;
        const char *registry; // ZEPHRANE_REGISTRY, or null
        std::string home;
        std::filesystem::path file; // where the database lands
    } cases[] = {
        {"HOME through a link", nullptr, (dir() / "home").string(),
         real / ".local" / "share" / "zephrane" / "registry.db"},
        {"HOME through two links", nullptr, (dir() / "home-again").string(),
         real / ".local" / "share" / "zephrane" / "registry.db"},
        {"ZEPHRANE_REGISTRY in a linked folder", "home/named.db", "/nonexistent", real / "named.db"},
    };
    const char *savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir());
    UseDatabase("");
    unsetenv("XDG_DATA_HOME");
    uint32_t value = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.registry != nullptr) {
            setenv("ZEPHRANE_REGISTRY", c.registry, 1);
        } else {
            unsetenv("ZEPHRANE_REGISTRY");
        }
        setenv("HOME", c.home.c_str(), 1);
        UseDatabase("");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RegWriteDword("SOFTWARE", "x", 7), 0);
        EXPECT_EQ(RegReadDword("SOFTWARE", "x", &value), 0);
        std::string text;
        EXPECT_EQ(ImportRegText("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\I]\n\"v\"=\"1\"\n", text), REG_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(value, 7u);
        struct stat info {};
        ASSERT_EQ(lstat(c.file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_GT(info.st_size, 0);
    }
    UseDatabase("");
    std::filesystem::current_path(cwd);
    setenv("HOME", home.c_str(), 1);
    unsetenv("ZEPHRANE_REGISTRY");
}

// ---- Files and folders others may change ------------------------------------

// The registry names the plug-ins a program loads: a database or folder that
// another user owns or may write is refused, with its owner and mode.
TEST_F(FileTest, ADatabaseOrFolderOthersMayChangeIsRefused) {
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    UseDatabase("");
    struct Case {
        const char *name;
        mode_t fileMode, folderMode;
        bool refused;
        const char *message;
    } cases[] = {
        {"the owner's own", 0600, 0700, false, ""},
        {"a file others may write", 0666, 0700, true, "the file is owned by"},
        {"a file the group may write", 0620, 0700, true, "with mode 0620"},
        {"a folder others may write", 0600, 0777, true, "its directory is owned by"},
        {"a folder others may write with the sticky bit, as /tmp", 0600, 01777, false, ""},
        {"a folder others may read", 0644, 0755, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(dbPath().c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(dir().c_str(), c.folderMode), 0);
        UseDatabase(dbPath());
        ::testing::internal::CaptureStderr();
        uint32_t value = 0;
        EXPECT_EQ(RegReadDword("SOFTWARE", "x", &value), c.refused ? -1 : 0);
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (c.refused) {
            EXPECT_NE(message.find(dbPath() + ": "), std::string::npos) << message;
        }
        UseDatabase("");
    }
    ASSERT_EQ(chmod(dir().c_str(), 0700), 0);
}

TEST_F(FileTest, ReportsEscapeTheControlsOfThePath) {
    const std::string hostile = (dir() / "r\x1b]0;T\a.db").string();
    std::filesystem::create_directory(hostile);
    UseDatabase(hostile);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RegWriteDword("SOFTWARE", "x", 1), -1);
    const std::string message = ::testing::internal::GetCapturedStderr();
    UseDatabase("");
    EXPECT_NE(message.find("r\\x1B]0;T\\x07.db: not a regular file"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << "a terminal control reached stderr";
}

TEST_F(FileTest, ADatabaseOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    ASSERT_EQ(RegWriteDword("SOFTWARE", "x", 1), 0);
    UseDatabase("");
    const uid_t nobody = 65534;
    for (const std::string &owned : {dbPath(), dir().string()}) {
        SCOPED_TRACE(owned);
        ASSERT_EQ(chown(owned.c_str(), nobody, nobody), 0);
        UseDatabase(dbPath());
        ::testing::internal::CaptureStderr();
        uint32_t value = 0;
        EXPECT_EQ(RegReadDword("SOFTWARE", "x", &value), -1);
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("(uid 65534)"), std::string::npos) << message;
        UseDatabase("");
        ASSERT_EQ(chown(owned.c_str(), 0, 0), 0);
    }
}

} // namespace
} // namespace zephrane::registry
