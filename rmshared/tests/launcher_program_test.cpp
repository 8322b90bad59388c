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
    Result RunProgram(const std::string &program, std::vector<std::string> arguments, bool confirmed = true) {
        reg::UseDatabase(""); // the child opens the file itself
        std::string errPath = root_ + "stderr";
        std::vector<std::string> env = {"ZEPHRANE_REGISTRY=" + root_ + "registry.db",
                                        "ZEPHRANE_WINDIR=" + root_ + "WINDOWS", "UNINST_RECORD=" + root_ + "record",
                                        "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
        if (confirmed) env.push_back("ZEPHRANE_CONFIRM=yes");
        arguments.insert(arguments.begin(), program);
        pid_t child = fork();
        if (child == 0) {
            int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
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

TEST_F(LauncherProgramTest, VersionAndHelp) {
    Result version = RunProgram(RMSHARED_APPS_PATH, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    Result help = RunProgram(RMSHARED_OCX_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Records().empty());
}

} // namespace
