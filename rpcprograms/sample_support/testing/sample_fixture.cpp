// sample_fixture.cpp - the sample programs' end-to-end fixture.
#include "sample_fixture.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "zephrane/registry.h"

namespace zephrane::rpcsample::testing {
namespace {

constexpr const char *kMapperdSettings = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\DLLS\\Rpc32\\Mapperd";

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string ProgramPath(const std::string &name) { return std::string(SAMPLE_BIN_DIR) + "/" + name; }

void SampleNetnsTest::SetUp() {
    const std::string why = kvrpc::testing::NetnsUnavailableReason();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(kvrpc::testing::EnterPrivateLab("rs", netns_, temp_), "");
    zephrane::registry::UseDatabase(temp_->path() + "/registry.db");
    // No idle shutdown: a test may leave the port mapper without programs.
    ASSERT_EQ(zephrane::registry::RegWriteDword(kMapperdSettings, "ShutDown", 0), 0);
    ASSERT_TRUE(mapperd_.Start({MAPPERD_PATH}));
    ASSERT_TRUE(kvrpc::pmap_waitstarted(20000));
}

void SampleNetnsTest::TearDown() {
    if (mapperd_.pid() > 0) {
        mapperd_.Stop(SIGKILL);
    }
    kvrpc::testing::LeavePrivateLab(netns_, temp_);
}

bool SampleNetnsTest::StartServer(kvrpc::testing::ChildProcess &server, const std::string &name, bool windowed) {
    const std::string errors = temp_->path() + "/" + name + ".err";
    // The shell execs the server, so the pid is the server's.
    if (!windowed) {
        return server.Start({"sh", "-c", "exec \"$0\" --no-window 2>\"$1\"", ProgramPath(name), errors});
    }
    // Sanitizer builds: Qt leaves fontconfig and D-Bus allocations behind
    // at exit, which would change the exit code.
    const std::string suppressions = temp_->path() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libfontconfig\nleak:libdbus-1\n";
    return server.Start({"sh", "-c", "exec \"$0\" 2>\"$1\"", ProgramPath(name), errors},
                        {.extraEnv = {{"QT_QPA_PLATFORM", "offscreen"}, {"LSAN_OPTIONS", "suppressions=" + suppressions}}});
}

std::string SampleNetnsTest::ServerErrors(const std::string &name) const {
    return ReadFile(temp_->path() + "/" + name + ".err");
}

ProgramRun SampleNetnsTest::Run(const std::vector<std::string> &argv, int timeoutMs) const {
    const std::string errPath = temp_->path() + "/run.err";
    std::vector<std::string> shell{"sh", "-c", "exec \"$@\" 2>\"$0\"", errPath};
    shell.insert(shell.end(), argv.begin(), argv.end());
    ProgramRun run;
    run.exitCode = kvrpc::testing::RunCommand(shell, &run.out, timeoutMs);
    run.err = ReadFile(errPath);
    return run;
}

kvrpc::u_short SampleNetnsTest::WaitForPort(kvrpc::u_int program, kvrpc::u_int version, int protocol,
                                            bool wantRegistered, int waitMs) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const kvrpc::u_short port = kvrpc::pmap_getport(&local, program, version, static_cast<kvrpc::u_int>(protocol));
        if ((port != 0) == wantRegistered || std::chrono::steady_clock::now() >= deadline) {
            return port;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void SampleNetnsTest::ExpectServesUntilSignal(const std::string &name, kvrpc::u_int program, kvrpc::u_int version,
                                              bool windowed, int signal) {
    SCOPED_TRACE(name + (windowed ? " with its window" : " without a window") + ", signal " + std::to_string(signal));
    kvrpc::testing::ChildProcess server;
    ASSERT_TRUE(StartServer(server, name, windowed));
    ASSERT_NE(WaitForPort(program, version, IPPROTO_UDP, true), 0);
    ASSERT_NE(WaitForPort(program, version, IPPROTO_TCP, true), 0);
    std::string listing;
    ASSERT_EQ(kvrpc::testing::RunCommand({"rpcinfo", "-p", "127.0.0.1"}, &listing), 0) << listing;
    for (const std::string protocol : {"udp", "tcp"}) {
        const std::regex row(std::to_string(program) + " +" + std::to_string(version) + " +" + protocol + " +[0-9]+");
        EXPECT_TRUE(std::regex_search(listing, row)) << protocol << "\n" << listing;
    }

    EXPECT_EQ(server.Stop(signal, 20000), 0);
    EXPECT_EQ(WaitForPort(program, version, IPPROTO_UDP, false, 0), 0);
    EXPECT_EQ(WaitForPort(program, version, IPPROTO_TCP, false, 0), 0);
    // The offscreen platform may have a line of its own to say.
    const std::string errors = ServerErrors(name);
    EXPECT_NE(errors.find("svc_run_ex returned\n"), std::string::npos) << errors;
    if (!windowed) {
        EXPECT_EQ(errors, "svc_run_ex returned\n");
    }
}

void SampleNetnsTest::ExpectFailsWithoutPortMapper(const std::string &name, const std::string &line) {
    ASSERT_EQ(mapperd_.Stop(SIGTERM, 20000), 1);
    kvrpc::testing::ChildProcess server;
    ASSERT_TRUE(StartServer(server, name));
    EXPECT_EQ(server.Wait(20000), 1);
    EXPECT_EQ(ServerErrors(name), line);
}

void SampleNetnsTest::ExpectErrorBoxEndsOnSignals(const std::string &name, const std::string &line) {
    ASSERT_EQ(mapperd_.Stop(SIGTERM, 20000), 1);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(name + ", signal " + std::to_string(signal));
        kvrpc::testing::ChildProcess server;
        ASSERT_TRUE(StartServer(server, name, true));
        for (int i = 0; i < 1000 && ServerErrors(name).find(line) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(ServerErrors(name).find(line), std::string::npos) << ServerErrors(name);
        // The box is shown from the window thread's queue right after the line.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(server.Running());
        EXPECT_EQ(server.Stop(signal, 10000), 0) << "the error box held the program";
    }
}

} // namespace zephrane::rpcsample::testing
