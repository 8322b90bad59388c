// launcher_program_test.cpp - the four built programs run as a script runs
// them: no display, ZEPHRANE_CONFIRM for the answer, a temporary registry and
// Windows directory, and a stand-in uninst.exe that records its arguments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zephrane/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = zephrane::registry;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Result {
    int exitCode;
    std::string err;
};

class LauncherProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rmshared-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern + "/";
        fs::create_directories(root_ + "WINDOWS");
        fs::create_directories(root_ + "Program Files/Common Files/ZephraneShared");
        fs::copy_file(UNINST_RECORDER_PATH, root_ + "WINDOWS/uninst.exe");
        reg::UseDatabase(root_ + "registry.db");
    }
    void TearDown() override {
        reg::UseDatabase("");
        fs::remove_all(root_);
    }
    // windows: ZEPHRANE_WINDIR (default: the temporary WINDOWS folder);
    // directory: where the program starts (default: here).
    // locale: LC_ALL, or unset when empty.
    Result RunProgram(const std::string &program, std::vector<std::string> arguments, bool confirmed = true,
                      const std::string &windows = "", const std::string &directory = "",
                      const std::string &locale = "") {
        reg::UseDatabase(""); // the child opens the file itself
        std::string errPath = root_ + "stderr";
        std::vector<std::string> env = {"ZEPHRANE_REGISTRY=" + root_ + "registry.db",
                                        "ZEPHRANE_WINDIR=" + (windows.empty() ? root_ + "WINDOWS" : windows),
                                        "UNINST_RECORD=" + root_ + "record", "PATH=/usr/bin:/bin",
                                        "ASAN_OPTIONS=detect_leaks=0"};
        if (confirmed) env.push_back("ZEPHRANE_CONFIRM=yes");
        if (!locale.empty()) env.push_back("LC_ALL=" + locale);
        arguments.insert(arguments.begin(), program);
        pid_t child = fork();
        if (child == 0) {
            if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
            int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            int out = open((root_ + "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            std::vector<char *> argv, envp;
            for (auto &a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            for (auto &e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        reg::UseDatabase(root_ + "registry.db");
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(errPath)};
    }
    std::vector<std::string> Records() {
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(root_ + "record"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void Install(const std::string &key, uint32_t count, std::vector<uint32_t> present) {
        ASSERT_EQ(reg::RegWriteDword(key.c_str(), "InstallNo", count), 0);
        for (uint32_t k : present)
            ASSERT_EQ(reg::RegWriteString(key.c_str(), ("Key" + std::to_string(k)).c_str(),
                                          (root_ + "Apps/Tool/DEISL" + std::to_string(k) + ".ISU").c_str()),
                      0);
    }
    std::string root_;
};

TEST_F(LauncherProgramTest, OcxHandsEveryInstallationToTheUninstaller) {
    Install("HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Chart Control", 3, {1, 2, 3});
    ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", "ZCHART32.OCX", "1"), 0);
    ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", "MFC40.DLL", "5"), 0);
    std::ofstream(root_ + "Program Files/Common Files/ZephraneShared/ZCHART32.OCX") << "x";
    // The name in other letter case, split into arguments by the shell.
    Result r = RunProgram(RMSHARED_OCX_PATH, {"zephrane", "CHART", "control"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 3u) << r.err;
    EXPECT_EQ(records[0], "Apps/Tool\t-y\t-a\t" + root_ + "Apps/Tool/DEISL3.ISU");
    EXPECT_EQ(records[1], "Apps/Tool\t-y\t-a\t" + root_ + "Apps/Tool/DEISL2.ISU");
    EXPECT_EQ(records[2], "Apps/Tool\t-y\t" + root_ + "Apps/Tool/DEISL1.ISU");
    char count[16];
    ASSERT_EQ(reg::RegReadString("HKLM\\SOFTWARE\\ZEPHRANE", "MFC40.DLL", nullptr, count, sizeof count), 0);
    EXPECT_STREQ(count, "2");
    EXPECT_FALSE(fs::exists(root_ + "Program Files/Common Files/ZephraneShared/ZCHART32.OCX"));
}

TEST_F(LauncherProgramTest, WithoutConfirmationTheQuestionGoesToStandardError) {
    Install("HKLM\\SOFTWARE\\Zephrane\\Zephrane ONC RPC", 1, {1});
    Result r = RunProgram(RMSHARED_RPC_PATH, {}, false);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("Zephrane ONC RPC: Are you sure you want to completely remove"), std::string::npos) << r.err;
    EXPECT_TRUE(Records().empty());
}

TEST_F(LauncherProgramTest, MissingFirstLogPerVariant) {
    Install("HKLM\\SOFTWARE\\ZEPHRANE\\QMX", 1, {});
    Result apps = RunProgram(RMSHARED_APPS_PATH, {"qmx"});
    EXPECT_EQ(apps.exitCode, 0);
    EXPECT_EQ(apps.err, "");
    Install("HKLM\\SOFTWARE\\Zephrane\\Zephrane Runtime", 1, {});
    Result dll = RunProgram(RMSHARED_DLL_PATH, {});
    EXPECT_EQ(dll.exitCode, 0);
    EXPECT_EQ(dll.err, "The log file is...: Get deinstall LOG PATH FAILED\n");
}

TEST_F(LauncherProgramTest, AMissingUninstallerIsAFailure) {
    fs::remove(root_ + "WINDOWS/uninst.exe");
    Install("HKLM\\SOFTWARE\\Zephrane\\Zephrane ONC RPC", 1, {1});
    Result r = RunProgram(RMSHARED_RPC_PATH, {});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Could not start " + root_ + "WINDOWS/uninst.exe"), std::string::npos) << r.err;
}

std::string Count(const char *name) {
    char buffer[64];
    return reg::RegReadString("HKLM\\SOFTWARE\\ZEPHRANE", name, nullptr, buffer, sizeof buffer) == 0 ? buffer
                                                                                                      : "<none>";
}

bool HasValue(const char *key, const char *name) {
    reg::Key k;
    reg::Value v;
    return reg::OpenKey(key, k) == reg::REG_OK && reg::ReadValue(k, name, v) == reg::REG_OK;
}

TEST_F(LauncherProgramTest, AnUninstallerThatCannotStartChangesNothing) {
    const std::string uninst = root_ + "WINDOWS/uninst.exe";
    const struct {
        const char *what;
        void (*spoil)(const std::string &path);
        const char *reason;
    } cases[] = {
        {"missing", [](const std::string &path) { fs::remove(path); }, "No such file or directory"},
        {"not executable", [](const std::string &path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); },
         "Permission denied"},
        {"a folder", [](const std::string &path) { fs::remove(path), fs::create_directory(path); }, "Is a directory"},
    };
    const char *key = "HKLM\\SOFTWARE\\Zephrane\\Zephrane ONC RPC";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(uninst);
        fs::copy_file(UNINST_RECORDER_PATH, uninst);
        c.spoil(uninst);
        Install(key, 2, {1, 2});
        ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", "mapperd", "9"), 0);
        ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", "dlclient", "1"), 0);
        std::ofstream(root_ + "Program Files/Common Files/ZephraneShared/dlclient") << "x";
        Result r = RunProgram(RMSHARED_RPC_PATH, {});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "Zephrane ONC RPC: Could not start " + uninst + ": " + c.reason + "\n");
        EXPECT_EQ(Count("mapperd"), "9");
        EXPECT_EQ(Count("dlclient"), "1");
        EXPECT_TRUE(fs::exists(root_ + "Program Files/Common Files/ZephraneShared/dlclient"));
        EXPECT_TRUE(HasValue(key, "Key2"));
        EXPECT_TRUE(Records().empty());
    }
}

TEST_F(LauncherProgramTest, ARelativeWindowsDirectoryIsTakenFromTheStartingFolder) {
    Install("HKLM\\SOFTWARE\\Zephrane\\Zephrane ONC RPC", 2, {1, 2});
    ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", "mapperd", "9"), 0);
    ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", "dlclient", "2"), 0);
    const std::string shared = root_ + "Program Files/Common Files/ZephraneShared/dlclient";
    std::ofstream(shared) << "x";
    // What a relative folder read against itself would have reached.
    const std::string nested = root_ + "WINDOWS/Program Files/Common Files/ZephraneShared/";
    fs::create_directories(nested);
    std::ofstream(nested + "dlclient") << "x";

    Result r = RunProgram(RMSHARED_RPC_PATH, {}, true, "WINDOWS", root_);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 2u) << r.err;
    EXPECT_EQ(records[0], "Apps/Tool\t-y\t-a\t" + root_ + "Apps/Tool/DEISL2.ISU");
    EXPECT_EQ(records[1], "Apps/Tool\t-y\t" + root_ + "Apps/Tool/DEISL1.ISU");
    EXPECT_EQ(Count("mapperd"), "7");
    EXPECT_FALSE(fs::exists(shared));
    EXPECT_TRUE(fs::exists(nested + "dlclient"));

    Result missing = RunProgram(RMSHARED_RPC_PATH, {}, true, "NOWHERE/WINDOWS", root_);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Zephrane ONC RPC: The Windows directory NOWHERE/WINDOWS (ZEPHRANE_WINDIR) cannot be "
                           "found: No such file or directory\n");
}

TEST_F(LauncherProgramTest, PathsInMessagesReachTheTerminalEscaped) {
    // A Windows directory named with controls, as each locale shows it.
    const struct {
        const char *what;
        std::string raw;
        std::string shownSingleByte; // LC_ALL=C
        std::string shownUtf8;       // LC_ALL=C.UTF-8
    } names[] = {
        {"a CSI sequence and an OSC title", "W\x1B[2J\x1B]0;owned\x07", "W\\x1B[2J\\x1B]0;owned\\x07",
         "W\\x1B[2J\\x1B]0;owned\\x07"},
        {"a newline", "two\nlines", "two\\x0Alines", "two\\x0Alines"},
        {"a C1 character", "W\xC2\x9B" "31m", "W\xC2\\x9B" "31m", "W\\u009B31m"},
        {"a lone C1 byte", "W\x9B" "31m", "W\\x9B31m", "W\\x9B31m"},
        {"a right-to-left override", "W\xE2\x80\xAE" "exe", "W\xE2\\x80\xAE" "exe", "W\\u202Eexe"},
    };
    const char *caption = "Zephrane ONC RPC: ";
    const std::string missing = ": No such file or directory\n";
    Install("HKLM\\SOFTWARE\\Zephrane\\Zephrane ONC RPC", 1, {1});
    for (const std::string locale : {"C", "C.UTF-8"}) {
        for (const auto &name : names) {
            SCOPED_TRACE(locale + ", " + name.what);
            const std::string &shown = locale == "C" ? name.shownSingleByte : name.shownUtf8;
            // Relative and not there: the directory as configured.
            Result relative = RunProgram(RMSHARED_RPC_PATH, {}, true, name.raw, root_, locale);
            EXPECT_EQ(relative.exitCode, 1);
            EXPECT_EQ(relative.err, caption + ("The Windows directory " + shown) + " (ZEPHRANE_WINDIR) cannot be found" +
                                        missing);
            // Absolute and not there: the directory it cannot change to.
            Result absent = RunProgram(RMSHARED_RPC_PATH, {}, true, root_ + name.raw, "", locale);
            EXPECT_EQ(absent.exitCode, 1);
            EXPECT_EQ(absent.err, caption + ("Cannot change to the Windows directory " + root_ + shown) + missing);
            // There but without uninst.exe: the uninstaller's path.
            fs::create_directory(root_ + name.raw);
            Result empty = RunProgram(RMSHARED_RPC_PATH, {}, true, root_ + name.raw, "", locale);
            fs::remove(root_ + name.raw);
            EXPECT_EQ(empty.exitCode, 1);
            EXPECT_EQ(empty.err, caption + ("Could not start " + root_ + shown) + "/uninst.exe" + missing);
        }
    }
    EXPECT_TRUE(Records().empty());
}

TEST_F(LauncherProgramTest, RegistryValuesAtTheirEdges) {
    const char *key = "HKLM\\SOFTWARE\\Zephrane\\Zephrane ONC RPC";
    const std::string longLog = root_ + std::string(287 - root_.size() - 6, 'a') + "/L.ISU";
    const struct {
        const char *what;
        uint32_t installNo;
        std::vector<std::pair<std::string, std::string>> logs;
        int exitCode;
        std::vector<std::string> records;
        std::string err;
    } cases[] = {
        {"a log in the drive root", 5, {{"Key5", root_ + "D5.ISU"}, {"Key1", "C:\\DEISL1.ISU"}}, 0,
         {"\t-y\t-a\t" + root_ + "D5.ISU", "\t-y\tC:\\DEISL1.ISU"}, ""},
        {"the largest InstallNo", 4294967295u, {{"Key4294967295", root_ + "A/L.ISU"}, {"Key1", root_ + "B/L.ISU"}}, 0,
         {"A\t-y\t-a\t" + root_ + "A/L.ISU", "B\t-y\t" + root_ + "B/L.ISU"}, ""},
        {"an over-long first log", 1, {{"Key1", longLog}}, 1, {},
         "Zephrane ONC RPC: The log path in Key1 has 287 characters, more than 255: that installation is left as it "
         "is.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reg::DeleteKey(key);
        fs::remove(root_ + "record");
        ASSERT_EQ(reg::RegWriteDword(key, "InstallNo", c.installNo), 0);
        for (const auto &[name, log] : c.logs) ASSERT_EQ(reg::RegWriteString(key, name.c_str(), log.c_str()), 0);
        ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", "mapperd", "9"), 0);
        Result r = RunProgram(RMSHARED_RPC_PATH, {});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(Records(), c.records);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Count("mapperd"), std::to_string(9 - static_cast<int>(c.records.size())));
    }
}

// The applications (or the product) and components a variant's --help
// names: "  NAME: C1 C2" rows, or the product's "Its shared components:".
std::vector<std::string> NamesInHelp(const std::string &help) {
    std::vector<std::string> names;
    std::istringstream in(help);
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        std::string components;
        if (line.rfind("Removes ", 0) == 0 && line.rfind("Removes the named application", 0) != 0 &&
            line.find(": lowers") != std::string::npos) {
            names.push_back(line.substr(8, line.find(": lowers") - 8));
        } else if (line.rfind("Its shared components:", 0) == 0) {
            components = line.substr(22);
        } else if (line.rfind("Applications it knows", 0) == 0) {
            inTable = true;
        } else if (inTable && line.rfind("  ", 0) == 0 && line.find(':') != std::string::npos) {
            names.push_back(line.substr(2, line.find(':') - 2));
            components = line.substr(line.find(':') + 1);
        } else {
            inTable = false;
        }
        std::istringstream words(components);
        for (std::string word; words >> word;) names.push_back(word);
    }
    return names;
}

TEST_F(LauncherProgramTest, HelpAndTheManPageNameEachVariantsTable) {
    const std::string manPage = ReadAll(RMSHARED_MAN_PAGE);
    ASSERT_FALSE(manPage.empty());
    const struct {
        const char *program;
        size_t names; // applications or product, and component rows
    } cases[] = {{RMSHARED_OCX_PATH, 3 + 14}, {RMSHARED_APPS_PATH, 10 + 31}, {RMSHARED_DLL_PATH, 1 + 4},
                 {RMSHARED_RPC_PATH, 1 + 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        Result help = RunProgram(c.program, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        const std::vector<std::string> names = NamesInHelp(ReadAll(root_ + "stdout"));
        EXPECT_EQ(names.size(), c.names);
        for (const std::string &name : names) EXPECT_NE(manPage.find(name), std::string::npos) << name;
    }
}

TEST_F(LauncherProgramTest, VersionAndHelp) {
    Result version = RunProgram(RMSHARED_APPS_PATH, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    Result help = RunProgram(RMSHARED_OCX_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Records().empty());
}

} // namespace
