// zreg_cli_test.cpp - the zreg program: its command lines, output and exit
// codes, run as a separate process on the test's own database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sqlite3.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_registry.h"
#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace zephrane::registry {
namespace {

struct Outcome {
    int exit = -1;
    std::string out, err;
};

struct Step {
    std::vector<std::string> args;
    int exit;
    const char *out;  // the whole standard output, or nullptr to skip the check
    const char *err;  // a part of the standard error, or nullptr
    const char *input = "";
};

class ZregTest : public testing::TempRegistry {
protected:
    // Runs zreg with `args`, `input` on its standard input, on this test's database.
    Outcome Zreg(const std::vector<std::string> &args, const std::string &input = "") {
        const std::string in = (dir() / "stdin").string(), out = (dir() / "stdout").string(),
                          err = (dir() / "stderr").string();
        testing::WriteFile(in, input);
        std::vector<std::string> words{ZREG_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t child = fork();
        if (child == 0) {
            int fds[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                          open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
            for (int i = 0; i < 3; ++i) dup2(fds[i], i);
            setenv("ZEPHRANE_REGISTRY", dbPath().c_str(), 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Outcome outcome;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exit = WEXITSTATUS(status);
        outcome.out = testing::ReadFile(out);
        outcome.err = testing::ReadFile(err);
        return outcome;
    }

    // Runs zreg with its standard output and error on a terminal (a raw
    // pseudo-terminal) and `lang` as its locale; returns what the terminal got.
    Outcome ZregOnTerminal(const std::vector<std::string> &args, const char *lang) {
        std::vector<std::string> words{ZREG_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int master = -1, slave = -1;
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return {};
        pid_t child = fork();
        if (child == 0) {
            close(master);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            setenv("ZEPHRANE_REGISTRY", dbPath().c_str(), 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            setenv("LANG", lang, 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(slave);
        Outcome outcome;
        char buffer[4096];
        ssize_t n;
        // The terminal reads EIO once the last writer is gone.
        while ((n = read(master, buffer, sizeof buffer)) > 0) outcome.out.append(buffer, static_cast<size_t>(n));
        close(master);
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exit = WEXITSTATUS(status);
        return outcome;
    }

    void RunSteps(const std::vector<Step> &steps) {
        for (const Step &step : steps) {
            std::string line;
            for (const std::string &arg : step.args) line += arg + " ";
            SCOPED_TRACE("zreg " + line);
            Outcome outcome = Zreg(step.args, step.input);
            EXPECT_EQ(outcome.exit, step.exit) << outcome.err;
            if (step.out != nullptr) {
                EXPECT_EQ(outcome.out, step.out);
            }
            if (step.err != nullptr) {
                EXPECT_NE(outcome.err.find(step.err), std::string::npos) << outcome.err;
            }
        }
    }
};



TEST_F(ZregTest, CommandsOutputAndExitCodes) {
    const std::string key = "HKLM\\SOFTWARE\\Zephrane\\Apps\\QMX";
    const std::vector<Step> steps = {
        {{"get", key, "Build"}, 1, "", "no such key or value"},
        {{"set", key, "Build", "0001"}, 0, "", nullptr},
        {{"get", "hklm\\software\\zephrane\\apps\\qmx", "BUILD"}, 0, "0001\n", nullptr},
        {{"set", key, "MaxScreenRows", "--dword", "1000"}, 0, "", nullptr},
        {{"get", key, "MaxScreenRows"}, 0, "1000\n", nullptr},
        {{"set", key, "Mask", "--dword", "0xFFFFFFFF"}, 0, "", nullptr},
        {{"get", key, "Mask"}, 0, "4294967295\n", nullptr},
        {{"set", key, "Mask", "--dword", "4294967296"}, 2, "", "--dword takes"},
        {{"set", key, "Mask", "--dword", "-1"}, 2, "", "--dword takes"},
        {{"set", key, "Mask", "--dword", "12ab"}, 2, "", "--dword takes"},
        {{"set", key + "\\ParsingDLL\\qpdetnt", "Path", "/lib/qpdetnt.so"}, 0, "", nullptr},
        {{"import", "-"}, 0, "", nullptr, "REGEDIT4\n[HKLM\\SOFTWARE\\Zephrane\\Apps\\QMX]\n\"Raw\"=hex:01,02,ff\n"},
        {{"get", key, "Raw"}, 0, "01 02 ff\n", nullptr},
        {{"list", key},
         0,
         "ParsingDLL\\\n\"Build\"=\"0001\"\n\"MaxScreenRows\"=dword:000003e8\n\"Mask\"=dword:ffffffff\n"
         "\"Raw\"=hex:01,02,ff\n",
         nullptr},
        {{"list", key + "\\Missing"}, 1, "", "no such key"},
        {{"delete", key, "mask"}, 0, "", nullptr},
        {{"delete", key, "Mask"}, 1, "", "no such key or value"},
        {{"get", key, "Mask"}, 1, "", nullptr},
        {{"delete", key + "\\ParsingDLL"}, 0, "", nullptr},
        {{"get", key + "\\ParsingDLL\\qpdetnt", "Path"}, 1, "", nullptr},
        {{"delete", key + "\\ParsingDLL"}, 1, "", "no such key"},
        {{"delete", "HKLM"}, 2, "", nullptr},
        {{"list", key}, 0, "\"Build\"=\"0001\"\n\"MaxScreenRows\"=dword:000003e8\n\"Raw\"=hex:01,02,ff\n", nullptr},
    };
    RunSteps(steps);
}

TEST_F(ZregTest, BadUsageIsExitTwo) {
    const std::vector<Step> steps = {
        {{}, 2, "", "no command"},
        {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
        {{"get", "HKLM\\A"}, 2, "", "get takes KEY NAME"},
        {{"set", "HKLM\\A", "x"}, 2, "", "set takes"},
        {{"set", "HKLM\\A", "x", "--word", "1"}, 2, "", "set takes"},
        {{"delete"}, 2, "", "delete takes"},
        {{"list"}, 2, "", "list takes"},
        {{"export"}, 2, "", "export takes"},
        {{"import", "a", "b"}, 2, "", "import takes"},
        {{"set", "HKLM\\\\A", "x", "y"}, 2, "", "malformed"},
        {{"get", "", "x"}, 2, "", "malformed"},
    };
    RunSteps(steps);
    // None of that made a database.
    EXPECT_FALSE(std::filesystem::exists(dbPath()));

    Outcome help = Zreg({"--help"});
    EXPECT_EQ(help.exit, 0);
    for (const char *part : {"zreg get KEY NAME", "zreg set KEY NAME --dword N", "zreg list KEY", "NAME\\",
                             "zreg import FILE", "zreg export KEY [FILE]", "exit status"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

TEST_F(ZregTest, ImportAndExportFiles) {
    const std::string good = (dir() / "good.reg").string(), bad = (dir() / "bad.reg").string(),
                      exported = (dir() / "out.reg").string();
    testing::WriteFile(good, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"a\"=\"1\"\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\Sub]\n\"b\"=dword:00000002\n");
    testing::WriteFile(bad, "REGEDIT4\n[HKLM\\SOFTWARE\\T]\n\"a\"=\"changed\"\n\"c\"=hex:zz\n");
    const std::string badLine = bad + ":4: bad byte";
    const std::vector<Step> steps = {
        {{"export", "HKLM\\SOFTWARE\\T"}, 1, "", "no such key"},
        {{"import", good}, 0, "", nullptr},
        {{"import", bad}, 2, "", badLine.c_str()},
        {{"import", "-"}, 2, "", "stdin:1: the first line must be REGEDIT4", "[HKLM\\X]\n"},
        {{"import", (dir() / "none.reg").string()}, 2, "", "none.reg: No such file"},
        {{"get", "HKLM\\SOFTWARE\\T", "a"}, 0, "1\n", nullptr},
        {{"export", "HKLM\\SOFTWARE\\T", exported}, 0, "", nullptr},
        {{"export", "HKLM\\SOFTWARE\\T", (dir() / "no" / "dir.reg").string()}, 1, "", "dir.reg"},
    };
    RunSteps(steps);

    const std::string expected = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"a\"=\"1\"\n\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\Sub]\n\"b\"=dword:00000002\n";
    EXPECT_EQ(testing::ReadFile(exported), expected);
    Outcome toStdout = Zreg({"export", "HKLM\\SOFTWARE\\T"});
    EXPECT_EQ(toStdout.exit, 0);
    EXPECT_EQ(toStdout.out, expected);
}

// A value name with a control character, as an older database or another
// tool may hold (writes refuse such names): list shows it as export does,
// escaped on a terminal, and get reads it.
TEST_F(ZregTest, AValueNameWithAControlCharacterIsListed) {
    ASSERT_EQ(RegWriteString("SOFTWARE\\T", "placeholder", "v"), 0);
    UseDatabase("");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE reg_values SET name = 'a' || char(27) || 'b' WHERE name = 'placeholder'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    UseDatabase(dbPath());
    const std::string name = "a\x1b" "b";
    Outcome listed = Zreg({"list", "HKLM\\SOFTWARE\\T"});
    EXPECT_EQ(listed.exit, 0) << listed.err;
    EXPECT_EQ(listed.out, "\"" + name + "\"=\"v\"\n");
    Outcome shown = ZregOnTerminal({"list", "HKLM\\SOFTWARE\\T"}, "C.UTF-8");
    EXPECT_EQ(shown.exit, 0);
    EXPECT_EQ(shown.out, "\"a\\x1Bb\"=\"v\"\n");
    Outcome got = Zreg({"get", "HKLM\\SOFTWARE\\T", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    EXPECT_EQ(got.out, "v\n");
}

// A value or a file name carrying ESC, C1 controls and a right-to-left
// override reaches a terminal escaped, and a file or pipe byte for byte.
TEST_F(ZregTest, TerminalControlsAreEscapedOnATerminalOnly) {
    const std::string hostile = "a\x1b]0;owned\x07\xc2\x9b" "2J\x9b\xe2\x80\xae" "z";
    ASSERT_EQ(RegWriteString("SOFTWARE\\T", "v", hostile.c_str()), 0);
    const std::string shownUtf8 = "a\\x1B]0;owned\\x07\\u009B2J\\x9B\\u202Ez";
    const std::string shownSingleByte = "a\\x1B]0;owned\\x07\xc2\\x9B2J\\x9B\xe2\\x80\xaez";
    struct Case {
        std::vector<std::string> args;
        const char *lang;
        std::string shown;
    } cases[] = {
        {{"get", "HKLM\\SOFTWARE\\T", "v"}, "C.UTF-8", shownUtf8 + "\n"},
        {{"get", "HKLM\\SOFTWARE\\T", "v"}, "C", shownSingleByte + "\n"},
        {{"list", "HKLM\\SOFTWARE\\T"}, "en_US.UTF-8", "\"v\"=\"" + shownUtf8 + "\"\n"},
        {{"export", "HKLM\\SOFTWARE\\T"}, "C.UTF-8",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"v\"=\"" + shownUtf8 + "\"\n"},
    };
    for (const Case &c : cases) {
        Outcome o = ZregOnTerminal(c.args, c.lang);
        EXPECT_EQ(o.exit, 0) << c.args[0] << " " << c.lang;
        EXPECT_EQ(o.out, c.shown) << c.args[0] << " " << c.lang;
    }

    // To a file or a pipe: the stored bytes.
    EXPECT_EQ(Zreg({"get", "HKLM\\SOFTWARE\\T", "v"}).out, hostile + "\n");
    const std::string exported = (dir() / "t.reg").string();
    EXPECT_EQ(Zreg({"export", "HKLM\\SOFTWARE\\T", exported}).exit, 0);
    const std::string exact = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"v\"=\"" + hostile + "\"\n";
    EXPECT_EQ(testing::ReadFile(exported), exact);
    EXPECT_EQ(Zreg({"export", "HKLM\\SOFTWARE\\T"}).out, exact);
    ASSERT_EQ(DeleteKey("HKLM\\SOFTWARE\\T"), REG_OK);
    EXPECT_EQ(Zreg({"import", exported}).exit, 0);
    EXPECT_EQ(Zreg({"get", "HKLM\\SOFTWARE\\T", "v"}).out, hostile + "\n") << "the export imports back unchanged";

    // An import error names the file; its name is escaped too.
    const std::string badName = (dir() / "x\x1b[8mhidden.reg").string();
    testing::WriteFile(badName, "REGEDIT4\n\"c\"=hex:zz\n");
    Outcome o = ZregOnTerminal({"import", badName}, "C.UTF-8");
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.out.find("x\\x1B[8mhidden.reg:2: "), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << o.out;
}

TEST_F(ZregTest, AStoreErrorIsExitOne) {
    testing::WriteFile(dbPath(), std::string(8192, '\x5a'));
    const std::string before = testing::ReadFile(dbPath());
    const std::vector<Step> steps = {
        {{"get", "HKLM\\A", "x"}, 1, "", "zephrane registry: "},
        {{"set", "HKLM\\A", "x", "y"}, 1, "", "not a database"},
        {{"import", "-"}, 1, "", nullptr, "REGEDIT4\n[HKLM\\A]\n\"x\"=\"y\"\n"},
    };
    RunSteps(steps);
    EXPECT_EQ(testing::ReadFile(dbPath()), before);
}

// A registry cut short (a disk that filled, a copy that stopped): every
// command says so and leaves the file as it is.
TEST_F(ZregTest, ATruncatedDatabaseIsReportedAndLeftAlone) {
    std::string text = "REGEDIT4\n[HKLM\\SOFTWARE\\T]\n";
    for (int i = 0; i < 200; ++i) text += "\"v" + std::to_string(i) + "\"=\"" + std::string(300, 'x') + "\"\n";
    std::string error;
    ASSERT_EQ(ImportRegText(text, error), REG_OK) << error;
    UseDatabase("");
    std::filesystem::resize_file(dbPath(), std::filesystem::file_size(dbPath()) / 3);
    const std::string before = testing::ReadFile(dbPath());
    const std::vector<Step> steps = {
        {{"get", "HKLM\\SOFTWARE\\T", "v1"}, 1, "", "the database is damaged"},
        {{"list", "HKLM\\SOFTWARE\\T"}, 1, "", "the database is damaged"},
        {{"export", "HKLM"}, 1, "", "the database is damaged"},
        {{"set", "HKLM\\SOFTWARE\\T", "v1", "new"}, 1, "", "the database is damaged"},
        {{"delete", "HKLM\\SOFTWARE\\T"}, 1, "", "the database is damaged"},
        {{"import", "-"}, 1, "", "the database is damaged", "REGEDIT4\n[HKLM\\A]\n\"x\"=\"y\"\n"},
    };
    RunSteps(steps);
    EXPECT_EQ(testing::ReadFile(dbPath()), before);
}

} // namespace
} // namespace zephrane::registry
