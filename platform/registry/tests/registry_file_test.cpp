// registry_file_test.cpp - the database file: where it lives, that reads never
// create it, that foreign or damaged files are reported and left untouched,
// and that two processes writing at once lose nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignFileTest,
    ::testing::Values(ForeignFile{"RandomBytes", MakeRandomBytes, "not a database"},
                      ForeignFile{"ForeignSchema", MakeForeignSchema, "not a Zephrane registry"},
                      ForeignFile{"NewerSchema", MakeNewerRegistry, "version 99"},
                      ForeignFile{"MissingTables", MakeRegistryWithoutTables, "missing or damaged"}),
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

} // namespace
} // namespace zephrane::registry
