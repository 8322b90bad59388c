// child_process_test.cpp - the lab's child processes: where their streams
// go, what the end of their object does to them, and what RunCommand
// reports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "netns_lab.h"

namespace {

using zephrane::testing::ChildOptions;
using zephrane::testing::ChildProcess;
using zephrane::testing::EndOfLife;
using zephrane::testing::RunCommand;
using zephrane::testing::TempDir;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A shell that notes a SIGTERM in `note` and ends, or (ignoring it) runs on.
std::vector<std::string> WaitingShell(const std::string &note, bool ignoreTerm) {
    const std::string trap = ignoreTerm ? "trap '' TERM; " : "trap 'echo terminated >>\"$0\"; exit 0' TERM; ";
    return {"sh", "-c", trap + "echo ready >>\"$0\"; while :; do sleep 0.05; done", note};
}

bool WaitForFile(const std::string &path, const std::string &text) {
    for (int i = 0; i < 400; ++i) {
        if (ReadAll(path).find(text) != std::string::npos) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

TEST(ChildProcess, OutputFileTakesStdoutAndStderrAfterWhatItHolds) {
    TempDir dir;
    const std::string log = dir.file("out.log");
    std::ofstream(log) << "before\n";
    // cat ends at once only when stdin is /dev/null.
    EXPECT_EQ(RunCommand({"sh", "-c", "echo out; echo err >&2; cat"},
                         ChildOptions{.outputFile = log, .inputFromNull = true}, 10000),
              0);
    EXPECT_EQ(ReadAll(log), "before\nout\nerr\n");
}

TEST(ChildProcess, ExtraEnvironmentReplacesTheTestsVariable) {
    TempDir dir;
    const std::string log = dir.file("env.log");
    ::setenv("ZEPHRANE_CHILD_TEST", "outer", 1);
    ChildProcess child;
    ASSERT_TRUE(child.Start({"sh", "-c", "echo \"$ZEPHRANE_CHILD_TEST\""},
                            {.extraEnv = {{"ZEPHRANE_CHILD_TEST", "inner"}}, .outputFile = log}));
    EXPECT_EQ(child.Wait(10000), 0);
    ::unsetenv("ZEPHRANE_CHILD_TEST");
    EXPECT_EQ(ReadAll(log), "inner\n");
}

TEST(ChildProcess, EndOfLifeTerminateLetsTheProgramFinish) {
    TempDir dir;
    const std::string note = dir.file("note");
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start(WaitingShell(note, false), {.endOfLife = EndOfLife::TerminateThenKill}));
        ASSERT_TRUE(WaitForFile(note, "ready"));
    }
    EXPECT_EQ(ReadAll(note), "ready\nterminated\n");
}

TEST(ChildProcess, EndOfLifeKillGivesNoChanceToFinish) {
    TempDir dir;
    const std::string note = dir.file("note");
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start(WaitingShell(note, false)));
        ASSERT_TRUE(WaitForFile(note, "ready"));
    }
    EXPECT_EQ(ReadAll(note), "ready\n");
}

TEST(ChildProcess, EndOfLifeTerminateKillsWhatIgnoresSigterm) {
    TempDir dir;
    const std::string note = dir.file("note");
    pid_t pid = -1;
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start(WaitingShell(note, true), {.endOfLife = EndOfLife::TerminateThenKill}));
        ASSERT_TRUE(WaitForFile(note, "ready"));
        pid = child.pid();
    }
    // Reaped, not left running: the pid is no longer ours to wait for.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(ReadAll(note), "ready\n");
}

TEST(ChildProcess, MovedProcessKeepsItsEndOfLife) {
    TempDir dir;
    const std::string note = dir.file("note");
    {
        ChildProcess moved;
        {
            ChildProcess child;
            ASSERT_TRUE(child.Start(WaitingShell(note, false), {.endOfLife = EndOfLife::TerminateThenKill}));
            ASSERT_TRUE(WaitForFile(note, "ready"));
            moved = std::move(child);
        }
        EXPECT_TRUE(moved.Running());
    }
    EXPECT_EQ(ReadAll(note), "ready\nterminated\n");
}

TEST(RunCommand, ExitCodeSignalAndNothingToRun) {
    const ChildOptions quiet{.outputFile = "/dev/null", .inputFromNull = true};
    EXPECT_EQ(RunCommand({"sh", "-c", "exit 3"}, quiet), 3);
    // An exit code above 128 is the program's own; a signal is -1.
    EXPECT_EQ(RunCommand({"sh", "-c", "exit 130"}, quiet), 130);
    EXPECT_EQ(RunCommand({"sh", "-c", "kill -INT $$"}, quiet), -1);
    EXPECT_EQ(RunCommand({"zephrane-no-such-program"}, quiet), -1);
    EXPECT_EQ(RunCommand({"sleep", "5"}, quiet, 200), -1);
    EXPECT_EQ(RunCommand({}, quiet), -1);
    EXPECT_EQ(RunCommand({}), -1);
    ChildProcess child;
    EXPECT_FALSE(child.Start({}));
}

} // namespace
