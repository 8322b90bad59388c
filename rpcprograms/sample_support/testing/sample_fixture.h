// sample_fixture.h - end-to-end tests of the sample programs: each test in
// a network namespace of its own with the real mapperd (idle shutdown off),
// a private runtime folder and registry, the programs run as processes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kvrpc.h"
#include "netns_fixture.h"

namespace zephrane::rpcsample::testing {

// The path of a program of this build ("dlserver").
std::string ProgramPath(const std::string &name);

struct ProgramRun {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

class SampleNetnsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a server program with --no-window, or with its window on the
    // offscreen platform; its standard error goes to a file (ServerErrors).
    bool StartServer(kvrpc::testing::ChildProcess &server, const std::string &name, bool windowed = false);
    std::string ServerErrors(const std::string &name) const;
    // Runs a program to its end, at most timeoutMs.
    ProgramRun Run(const std::vector<std::string> &argv, int timeoutMs = 40000) const;

    // The port mapper's port for (program, version, protocol), waiting up to
    // waitMs for it to be other than 0 (wantRegistered) or 0 (otherwise).
    static kvrpc::u_short WaitForPort(kvrpc::u_int program, kvrpc::u_int version, int protocol, bool wantRegistered,
                                      int waitMs = 10000);

    // Starts the server, checks that (program, version) is registered on UDP
    // and TCP and that `rpcinfo -p` lists both, ends it with `signal`, and
    // checks the clean end: exit code 0, both unregistered, "svc_run_ex
    // returned" on standard error.
    void ExpectServesUntilSignal(const std::string &name, kvrpc::u_int program, kvrpc::u_int version, bool windowed,
                                 int signal);
    // Ends the port mapper, starts the server: it reports `line` on standard
    // error and ends with exit code 1.
    void ExpectFailsWithoutPortMapper(const std::string &name, const std::string &line);
    // Ends the port mapper, starts the server with its window: once `line`
    // is reported, "Error in running the server" stands over the window;
    // SIGINT and SIGTERM each still end the program (exit code 0, as Quit).
    void ExpectErrorBoxEndsOnSignals(const std::string &name, const std::string &line);

    std::string TempPath() const { return temp_->path(); }

    std::unique_ptr<kvrpc::testing::Netns> netns_;
    std::unique_ptr<kvrpc::testing::TempDir> temp_;
    kvrpc::testing::ChildProcess mapperd_;
};

} // namespace zephrane::rpcsample::testing
