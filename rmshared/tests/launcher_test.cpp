// launcher_test.cpp - the launcher's sequence against a real registry file, a
// temporary Windows directory and shared folder, a scripted window and a
// starter that records what it would run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help_text.h"
#include "launcher.h"
#include "shared_components.h"
#include "uninstaller_arguments.h"
#include "windows_directory.h"
#include "zephrane/registry.h"

namespace rmshared {
namespace {

namespace fs = std::filesystem;
namespace reg = zephrane::registry;

struct FakeUi : LauncherUi {
    bool answer = true;
    std::vector<std::string> events;
    bool AskYesNo(const char *text, const char *caption) override {
        events.push_back(std::string("ask:") + caption + ":" + text);
        return answer;
    }
    void ShowMessage(const char *text, const char *caption) override {
        events.push_back(std::string("message:") + caption + ":" + text);
    }
    void ShowWaitDialog() override { events.push_back("wait-shown"); }
    void CloseWaitDialog() override { events.push_back("wait-closed"); }
};

struct StartedRun {
    std::string program;
    std::vector<std::string> arguments;
    bool replaced;
    std::string directory;
};

struct FakeStarter : UninstallerStarter {
    std::vector<StartedRun> runs;
    int startError = 0; // what CheckStartable says
    int CheckStartable(const std::string &) override { return startError; }
    int RunAndWait(const std::string &program, const std::vector<std::string> &arguments) override {
        runs.push_back({program, arguments, false, fs::current_path().string()});
        return 0;
    }
    int Replace(const std::string &program, const std::vector<std::string> &arguments) override {
        runs.push_back({program, arguments, true, fs::current_path().string()});
        return 0; // a real replacement never returns; the launcher then reports it
    }
};

const char *const kToolFiles[] = {"TOOL.DLL", "COMMON.DLL"};
const ComponentList kToolList{kToolFiles, 2};
const ApplicationRow kRows[] = {{"Zephrane Tool", &kToolList}};
const VariantConfig kCommandLine{"rmshared_test", "Zephrane", nullptr, kRows, 1, nullptr, true, "IDD_WAIT"};
const VariantConfig kSilent{"rmshared_test", "Zephrane", nullptr, kRows, 1, nullptr, false, "IDD_WAIT"};
const char *const kFixedFiles[] = {"FIXED.DLL"};
const ComponentList kFixedList{kFixedFiles, 1};
const VariantConfig kFixed{"rmshared_test", "Tool Suite", "Tool Suite", nullptr, 0, &kFixedList, true, "101"};

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rmshared-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = fs::path(pattern).string() + "/";
        windows_ = root_ + "WINDOWS";
        shared_ = root_ + "Program Files/Common Files/ZephraneShared/";
        fs::create_directories(windows_);
        fs::create_directories(shared_);
        reg::UseDatabase(root_ + "registry.db");
        saved_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(saved_);
        reg::UseDatabase("");
        fs::remove_all(root_);
    }
    void Installations(const char *application, uint32_t count, std::vector<uint32_t> present) {
        std::string key = std::string("HKLM\\SOFTWARE\\ZEPHRANE\\") + application;
        ASSERT_EQ(reg::RegWriteDword(key.c_str(), "InstallNo", count), 0);
        for (uint32_t k : present) {
            std::string name = "Key" + std::to_string(k);
            std::string log = root_ + "Apps/Tool" + std::to_string(k) + "/DEISL1.ISU";
            ASSERT_EQ(reg::RegWriteString(key.c_str(), name.c_str(), log.c_str()), 0);
        }
    }
    void Component(const char *name, const char *count) {
        ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", name, count), 0);
        std::ofstream(shared_ + name) << "component";
    }
    std::string Count(const char *name) {
        char buffer[64];
        return reg::RegReadString("HKLM\\SOFTWARE\\ZEPHRANE", name, nullptr, buffer, sizeof buffer) == 0
                   ? buffer
                   : "<none>";
    }
    bool HasValue(const char *key, const char *name) {
        reg::Key k;
        reg::Value v;
        return reg::OpenKey(key, k) == reg::REG_OK && reg::ReadValue(k, name, v) == reg::REG_OK;
    }
    bool SharedFileExists(const char *name) { return fs::exists(shared_ + name); }
    int Launch(const VariantConfig &variant, const char *application) {
        return RunLauncher(variant, application, windows_, ui_, starter_);
    }

    std::string root_, windows_, shared_;
    fs::path saved_;
    FakeUi ui_;
    FakeStarter starter_;
};

TEST_F(LauncherTest, AnsweringNoChangesNothing) {
    Installations("Zephrane Tool", 2, {1, 2});
    Component("TOOL.DLL", "3");
    ui_.answer = false;
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 0);
    EXPECT_EQ(Count("TOOL.DLL"), "3");
    EXPECT_TRUE(HasValue("HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool", "Key2"));
    EXPECT_TRUE(starter_.runs.empty());
    ASSERT_EQ(ui_.events.size(), 1u);
    EXPECT_EQ(ui_.events[0], std::string("ask:Zephrane:") + kConfirmText);
}

TEST_F(LauncherTest, ThreeInstallationsRunTheUninstallerThreeTimes) {
    Installations("Zephrane Tool", 3, {1, 2, 3});
    Component("TOOL.DLL", "5");
    Component("COMMON.DLL", "9");
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 1); // the fake's replacement returned
    ASSERT_EQ(starter_.runs.size(), 3u);
    const std::string program = windows_ + "/uninst.exe";
    for (const StartedRun &run : starter_.runs) {
        EXPECT_EQ(run.program, program);
        EXPECT_EQ(run.directory, windows_);
    }
    EXPECT_EQ(starter_.runs[0].arguments,
              (std::vector<std::string>{"Apps/Tool3", "-y", "-a", root_ + "Apps/Tool3/DEISL1.ISU"}));
    EXPECT_FALSE(starter_.runs[0].replaced);
    EXPECT_EQ(starter_.runs[1].arguments,
              (std::vector<std::string>{"Apps/Tool2", "-y", "-a", root_ + "Apps/Tool2/DEISL1.ISU"}));
    EXPECT_EQ(starter_.runs[2].arguments, (std::vector<std::string>{"Apps/Tool1", "-y", root_ + "Apps/Tool1/DEISL1.ISU"}));
    EXPECT_TRUE(starter_.runs[2].replaced);
    EXPECT_EQ(Count("TOOL.DLL"), "2");
    EXPECT_EQ(Count("COMMON.DLL"), "6");
    const char *key = "HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool";
    EXPECT_FALSE(HasValue(key, "Key3"));
    EXPECT_FALSE(HasValue(key, "Key2"));
    EXPECT_TRUE(HasValue(key, "Key1"));
    EXPECT_TRUE(HasValue(key, "InstallNo"));
    // The wait dialog goes before the last uninstaller takes over.
    EXPECT_EQ(ui_.events[1], "wait-shown");
    EXPECT_EQ(ui_.events[2], "wait-closed");
}

TEST_F(LauncherTest, CountsAtOneOrWithoutDigitsRemoveTheComponent) {
    struct Case {
        const char *stored;
        const char *after; // "<none>": value and file gone
    } cases[] = {{"1", "<none>"}, {"0", "<none>"}, {"abc", "<none>"}, {"-4", "<none>"},
                 {"5", "4"},      {"  +12x", "11"}, {"2", "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        Component("TOOL.DLL", c.stored);
        LowerSharedCount(kCommandLine, "TOOL.DLL", shared_, ui_);
        EXPECT_EQ(Count("TOOL.DLL"), c.after);
        EXPECT_EQ(SharedFileExists("TOOL.DLL"), std::string(c.after) != "<none>");
    }
}

TEST_F(LauncherTest, ACountStoredAsANumberReadsAsZero) {
    std::ofstream(shared_ + "TOOL.DLL") << "component";
    ASSERT_EQ(reg::RegWriteDword("HKLM\\SOFTWARE\\ZEPHRANE", "TOOL.DLL", 7), 0);
    LowerSharedCount(kCommandLine, "TOOL.DLL", shared_, ui_);
    EXPECT_FALSE(HasValue("HKLM\\SOFTWARE\\ZEPHRANE", "TOOL.DLL"));
    EXPECT_FALSE(SharedFileExists("TOOL.DLL"));
}

TEST_F(LauncherTest, AComponentWithoutACountIsLeftAlone) {
    std::ofstream(shared_ + "TOOL.DLL") << "component";
    LowerSharedCount(kCommandLine, "TOOL.DLL", shared_, ui_);
    EXPECT_TRUE(SharedFileExists("TOOL.DLL"));
    EXPECT_TRUE(ui_.events.empty());
}

TEST_F(LauncherTest, NamesThatLeaveTheSharedFolderAreRefused) {
    std::ofstream(root_ + "victim") << "keep me";
    for (const char *name : {"../../victim", "..", "/etc/passwd", "sub/file", "a\\b", ""}) {
        SCOPED_TRACE(name);
        ui_.events.clear();
        ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE", *name ? name : "empty", "1"), 0);
        LowerSharedCount(kCommandLine, name, shared_, ui_);
        ASSERT_EQ(ui_.events.size(), 1u);
        EXPECT_NE(ui_.events[0].find("Refused to remove"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(root_ + "victim"));
    EXPECT_EQ(Count("../../victim"), "1");
}

TEST_F(LauncherTest, ApplicationNamesMatchWithoutRegardToCase) {
    EXPECT_EQ(ComponentsOf(kCommandLine, "zephrane TOOL").count, 2);
    EXPECT_EQ(ComponentsOf(kCommandLine, "Zephrane Tool ").count, 0); // used unchanged
    EXPECT_EQ(ComponentsOf(kCommandLine, "Other").count, 0);
    EXPECT_EQ(ComponentsOf(kFixed, "anything").count, 1);
}

TEST_F(LauncherTest, MissingOlderLogIsSkippedAndAPathWithoutSeparatorStartsNothing) {
    std::string key = "HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool";
    ASSERT_EQ(reg::RegWriteDword(key.c_str(), "InstallNo", 4), 0);
    ASSERT_EQ(reg::RegWriteString(key.c_str(), "Key4", "DEISL4.ISU"), 0);
    ASSERT_EQ(reg::RegWriteString(key.c_str(), "Key2", (root_ + "Apps/Two/DEISL2.ISU").c_str()), 0);
    ASSERT_EQ(reg::RegWriteString(key.c_str(), "Key1", "DEISL1.ISU"), 0);
    Component("TOOL.DLL", "10");
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 0);
    ASSERT_EQ(starter_.runs.size(), 1u); // only Key2 had a directory
    EXPECT_EQ(starter_.runs[0].arguments[0], "Apps/Two");
    EXPECT_FALSE(HasValue(key.c_str(), "Key4"));
    EXPECT_EQ(Count("TOOL.DLL"), "7"); // Key4, Key2 and Key1; Key3 was missing
}

TEST_F(LauncherTest, MissingFirstLogIsReportedOrSilentByVariant) {
    Installations("Zephrane Tool", 1, {});
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 0);
    EXPECT_EQ(ui_.events.back(), std::string("message:") + kMissingLogCaption + ":" + kMissingLogText);
    ui_.events.clear();
    EXPECT_EQ(Launch(kSilent, "Zephrane Tool"), 0);
    EXPECT_EQ(ui_.events.back(), "wait-closed");
    EXPECT_TRUE(starter_.runs.empty());
}

TEST_F(LauncherTest, NoKeyOrNoInstallNoExitsBeforeAnyChange) {
    Component("TOOL.DLL", "3");
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 0);
    ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool", "Key1", (root_ + "A/B.ISU").c_str()), 0);
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 0);
    EXPECT_EQ(Count("TOOL.DLL"), "3");
    EXPECT_TRUE(starter_.runs.empty());
}

TEST_F(LauncherTest, FixedVariantUsesItsProductKey) {
    ASSERT_EQ(reg::RegWriteDword("HKLM\\SOFTWARE\\Zephrane\\Tool Suite", "InstallNo", 1), 0);
    ASSERT_EQ(reg::RegWriteString("HKLM\\SOFTWARE\\Zephrane\\Tool Suite", "Key1", (root_ + "Suite/L.ISU").c_str()), 0);
    Component("FIXED.DLL", "2");
    Launch(kFixed, "ignored");
    ASSERT_EQ(starter_.runs.size(), 1u);
    EXPECT_EQ(starter_.runs[0].arguments, (std::vector<std::string>{"Suite", "-y", root_ + "Suite/L.ISU"}));
    EXPECT_EQ(Count("FIXED.DLL"), "1");
}

TEST(UninstallerArguments, DirectoryWithoutItsRoot) {
    struct Case {
        const char *log, *root, *directory;
    } cases[] = {
        {"/srv/c/Apps/Tool/DEISL1.ISU", "/srv/c/", "Apps/Tool"},
        {"C:\\Apps\\Tool\\DEISL1.ISU", "/srv/c/", "Apps\\Tool"},
        {"/other/Apps/x.log", "/srv/c/", "other/Apps"},
        {"/Apps/Tool/x.log", "/", "Apps/Tool"},
        {"C:\\x.log", "/", ""},
        {"logs/x.log", "/srv/c/", "logs"},
        {"nolog", "/srv/c/", ""},
        {"/srv/c/D5.ISU", "/srv/c/", ""},
        {"/srv/c/Apps/D5.ISU", "/srv/c/", "Apps"},
        {"/srv/cx/D5.ISU", "/srv/c/", "srv/cx"},
    };
    for (const Case &c : cases) EXPECT_EQ(DirectoryWithoutRoot(c.log, c.root), c.directory) << c.log;
}

TEST_F(LauncherTest, NothingChangesWhenTheUninstallerCannotStart) {
    Installations("Zephrane Tool", 2, {1, 2});
    Component("TOOL.DLL", "9");
    for (int error : {ENOENT, EACCES, EISDIR}) {
        SCOPED_TRACE(error);
        ui_.events.clear();
        starter_.startError = error;
        EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 1);
        EXPECT_TRUE(starter_.runs.empty());
        EXPECT_EQ(Count("TOOL.DLL"), "9");
        EXPECT_TRUE(HasValue("HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool", "Key2"));
        EXPECT_EQ(ui_.events.back(), "message:Zephrane:Could not start " + windows_ + "/uninst.exe: " +
                                         std::strerror(error));
    }
}

TEST_F(LauncherTest, OverLongLogPathsAreRefusedNotCut) {
    const char *key = "HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool";
    const std::string longest = root_ + std::string(kMaxLogPath - root_.size() - 6, 'a') + "/L.ISU";
    ASSERT_EQ(longest.size(), kMaxLogPath);
    const std::string tooLong = root_ + std::string(280 - root_.size(), 'b') + "/L.ISU";
    ASSERT_EQ(reg::RegWriteDword(key, "InstallNo", 3), 0);
    ASSERT_EQ(reg::RegWriteString(key, "Key3", longest.c_str()), 0);
    ASSERT_EQ(reg::RegWriteString(key, "Key2", tooLong.c_str()), 0);
    ASSERT_EQ(reg::RegWriteString(key, "Key1", (tooLong + "x").c_str()), 0);
    Component("TOOL.DLL", "9");
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 1);
    // Key3 fits exactly and is handed over whole; Key2 and Key1 are refused.
    ASSERT_EQ(starter_.runs.size(), 1u);
    EXPECT_EQ(starter_.runs[0].arguments.back(), longest);
    EXPECT_EQ(Count("TOOL.DLL"), "8");
    EXPECT_FALSE(HasValue(key, "Key3"));
    EXPECT_TRUE(HasValue(key, "Key2"));
    EXPECT_TRUE(HasValue(key, "Key1"));
    const std::vector<std::string> refusals(ui_.events.end() - 3, ui_.events.end());
    EXPECT_EQ(refusals[0], "message:Zephrane:The log path in Key2 has 286 characters, more than 255: that "
                           "installation is left as it is.");
    EXPECT_EQ(refusals[1], "wait-closed");
    EXPECT_EQ(refusals[2], "message:Zephrane:The log path in Key1 has 287 characters, more than 255: that "
                           "installation is left as it is.");
}

TEST_F(LauncherTest, ALogInTheDriveRootGivesAnEmptyDirectory) {
    const char *key = "HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool";
    ASSERT_EQ(reg::RegWriteDword(key, "InstallNo", 5), 0);
    ASSERT_EQ(reg::RegWriteString(key, "Key5", (root_ + "D5.ISU").c_str()), 0);
    ASSERT_EQ(reg::RegWriteString(key, "Key2", "C:\\DEISL2.ISU"), 0);
    ASSERT_EQ(reg::RegWriteString(key, "Key1", (root_ + "D1.ISU").c_str()), 0);
    Launch(kCommandLine, "Zephrane Tool");
    ASSERT_EQ(starter_.runs.size(), 3u);
    for (const StartedRun &run : starter_.runs) EXPECT_EQ(run.arguments[0], "") << run.arguments.back();
}

TEST_F(LauncherTest, OnlyTheRecordedInstallationsAreWalked) {
    // The largest InstallNo: every number below it would take hours.
    const char *key = "HKLM\\SOFTWARE\\ZEPHRANE\\Zephrane Tool";
    ASSERT_EQ(reg::RegWriteDword(key, "InstallNo", 4294967295u), 0);
    for (const char *name : {"Key1", "key4294967295", "Key3", "KEY70000"})
        ASSERT_EQ(reg::RegWriteString(key, name, (root_ + "Apps/" + name + "/L.ISU").c_str()), 0);
    Component("TOOL.DLL", "9");
    EXPECT_EQ(Launch(kCommandLine, "Zephrane Tool"), 1);
    std::vector<std::string> logs;
    for (const StartedRun &run : starter_.runs) logs.push_back(run.arguments[0]);
    EXPECT_EQ(logs, (std::vector<std::string>{"Apps/key4294967295", "Apps/KEY70000", "Apps/Key3", "Apps/Key1"}));
    EXPECT_EQ(Count("TOOL.DLL"), "5");
}

TEST(OlderInstallations, AreTheKeyValuesPresentHighestFirst) {
    struct Case {
        std::vector<std::string> names;
        uint32_t installNo;
        std::vector<uint32_t> older;
    } cases[] = {
        {{"InstallNo", "Key1", "Key2", "Key3"}, 3, {3, 2}},
        {{"Key3", "Key9", "Key2"}, 5, {3, 2}},          // above InstallNo: not an installation
        {{"key7", "KEY2", "Key02", "Key", "Keys2", "Key-3", "Key 4"}, 9, {7, 2}},
        {{"Key4294967295", "Key4294967296", "Key99999999999"}, 4294967295u, {4294967295u}},
        {{"Key1", "Key0"}, 4294967295u, {}},
        {{"Key2"}, 0, {}},
    };
    for (const Case &c : cases) EXPECT_EQ(OlderInstallations(c.names, c.installNo), c.older) << c.names.size();
}

TEST(WindowsDirectory, RelativeIsResolvedOnceAbsoluteIsKept) {
    std::string pattern = (fs::temp_directory_path() / "rmshared-windir-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string base = fs::canonical(pattern).string();
    fs::create_directories(base + "/c/WINDOWS");
    fs::create_directory_symlink(base + "/c", base + "/drive");
    const fs::path saved = fs::current_path();
    fs::current_path(base);
    struct Case {
        const char *configured;
        std::string absolute; // "" when refused
    } cases[] = {
        {"c/WINDOWS", base + "/c/WINDOWS"},
        {"./c//WINDOWS/", base + "/c/WINDOWS"},
        {"c/WINDOWS/../WINDOWS", base + "/c/WINDOWS"},
        {"drive/WINDOWS", base + "/c/WINDOWS"},
        {"/srv/c/WINDOWS", "/srv/c/WINDOWS"}, // absolute: as given, even when missing
        {"c/MISSING", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string absolute, problem;
        const bool resolved = AbsoluteWindowsDirectory(c.configured, absolute, &problem);
        EXPECT_EQ(resolved, !c.absolute.empty()) << c.configured;
        if (resolved) EXPECT_EQ(absolute, c.absolute) << c.configured;
        else EXPECT_FALSE(problem.empty()) << c.configured;
    }
    std::string absolute, problem;
    AbsoluteWindowsDirectory("c/MISSING", absolute, &problem);
    EXPECT_EQ(problem, "The Windows directory c/MISSING (ZEPHRANE_WINDIR) cannot be found: No such file or directory");
    fs::current_path(saved);
    fs::remove_all(base);
}

TEST(HelpText, NamesTheTableAndTheRegistryLayout) {
    const struct {
        const VariantConfig *variant;
        std::vector<std::string> lines;
    } cases[] = {
        {&kCommandLine,
         {"Usage: rmshared_test APPLICATION NAME", "  Zephrane Tool: TOOL.DLL COMMON.DLL",
          "  SOFTWARE\\ZEPHRANE\\APPLICATION NAME"}},
        {&kFixed, {"Usage: rmshared_test", "Its shared components: FIXED.DLL", "  SOFTWARE\\Zephrane\\Tool Suite"}},
    };
    for (const auto &c : cases) {
        const std::string help = HelpText(*c.variant);
        std::vector<std::string> lines;
        std::istringstream in(help);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        for (const std::string &wanted : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted << "\n" << help;
        for (const char *layout : {"      InstallNo    32-bit number: the installations recorded, N", "  SOFTWARE\\ZEPHRANE",
                                   "      Key1 .. KeyN text: each installation's uninstall log path (at most 255"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), layout), lines.end()) << layout << "\n" << help;
    }
}

TEST(SharedFolder, IsBesideTheWindowsDirectory) {
    EXPECT_EQ(SharedFolder("/srv/c/WINDOWS"), "/srv/c/Program Files/Common Files/ZephraneShared/");
    EXPECT_EQ(SharedFolder("/srv/c/WINDOWS//"), "/srv/c/Program Files/Common Files/ZephraneShared/");
    EXPECT_EQ(SharedFolder("/WINDOWS"), "/Program Files/Common Files/ZephraneShared/");
}

TEST(SharedCount, ParsesAsTheInstallerWroteIt) {
    struct Case {
        const char *text;
        long value;
    } cases[] = {{"7", 7}, {" \t42", 42}, {"-3", -3}, {"+8", 8}, {"12abc", 12}, {"", 0}, {"x1", 0},
                 {"99999999999999999999999", LONG_MAX}};
    for (const Case &c : cases) EXPECT_EQ(ParseSharedCount(c.text), c.value) << c.text;
}

} // namespace
} // namespace rmshared
