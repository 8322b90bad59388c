// pktlink_lifecycle_test.cpp - the lives of client and service: a service
// that dies mid-capture ends the reader thread cleanly and the caller can
// tell, a client that dies mid-capture makes the service end, and after
// either a new connect works; a service paused past the reply limit costs
// one call, not the connection; binding a real adapter without CAP_NET_RAW
// fails with the reason on stderr while replay adapters still work; names
// are printed without their terminal controls.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "pktlink.h"
#include "service_environment.h"

namespace {

using sniffer::testing::Bytes;
using sniffer::testing::FrameCollector;
using sniffer::testing::NumberedFrame;
using sniffer::testing::ServiceEnvironment;
using sniffer::testing::ThreadCount;
using sniffer::testing::WaitForThreadCount;

constexpr int kHandle = 1;

// The snifferd that serves driverName: its command line names the driver.
pid_t FindService(const std::string &driverName) {
    DIR *proc = ::opendir("/proc");
    pid_t found = -1;
    while (dirent *e = ::readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        // getline, unlike a stream-buffer iterator, ends quietly when the
        // process exits while its command line is read (ESRCH).
        std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        if (args.size() >= 3 && args[0].size() >= 8 && args[0].compare(args[0].size() - 8, 8, "snifferd") == 0 &&
            args[1] == "--name" && args[2] == driverName)
            found = pid;
    }
    ::closedir(proc);
    return found;
}

// A replay adapter that plays for ten seconds, one frame per 100 ms.
void AddLongReplay(ServiceEnvironment &env) {
    std::vector<Bytes> frames;
    std::vector<uint32_t> times;
    for (uint32_t n = 1; n <= 100; ++n) {
        frames.push_back(NumberedFrame(n));
        times.push_back(n * 100);
    }
    env.AddReplayAdapter("replay0", frames, times);
}

TEST(PktlinkLifecycleTest, AServiceThatDiesEndsTheReaderThreadAndANewConnectWorks) {
    ServiceEnvironment env;
    AddLongReplay(env);
    const std::string driver = "Crash" + std::to_string(::getpid());
    FrameCollector collector;
    ASSERT_EQ(NmConnectDriver(driver.c_str(), nullptr, FrameCollector::Callback, &collector), 1);
    const int threads = ThreadCount();
    EXPECT_EQ(NmGetCaptureState(kHandle, nullptr), CAPTURE_NOT_BOUND);
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1);
    ASSERT_TRUE(collector.WaitFor(2));
    uint32_t reason = 1;
    EXPECT_EQ(NmGetCaptureState(kHandle, &reason), CAPTURE_RUNNING);
    EXPECT_EQ(reason, 0u);
    const pid_t service = FindService(driver);
    ASSERT_GT(service, 0);
    ASSERT_EQ(::kill(service, SIGKILL), 0);
    EXPECT_TRUE(WaitForThreadCount(threads)) << "the reader thread ends by itself";
    EXPECT_EQ(NmGetCaptureState(kHandle, &reason), CAPTURE_ENDED) << "and the caller can tell";
    EXPECT_EQ(reason, static_cast<uint32_t>(ECONNRESET));
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(ECONNRESET));
    // Unbind and disconnect find the service gone and still return.
    NmUnbindAdapter(kHandle);
    NmDisconnectDriver(kHandle);
    ASSERT_TRUE(ServiceEnvironment::WaitUntilStopped(driver));

    FrameCollector again;
    ASSERT_EQ(NmConnectDriver(driver.c_str(), nullptr, FrameCollector::Callback, &again), 1)
        << NmErrorText(NmGetLastError());
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1);
    EXPECT_TRUE(again.WaitFor(1));
    EXPECT_EQ(NmGetCaptureState(kHandle, nullptr), CAPTURE_RUNNING);
    NmUnbindAdapter(kHandle);
    EXPECT_EQ(NmGetCaptureState(kHandle, nullptr), CAPTURE_NOT_BOUND);
    NmDisconnectDriver(kHandle);
}

TEST(PktlinkLifecycleTest, AClientKilledMidCaptureMakesTheServiceEnd) {
    ServiceEnvironment env;
    AddLongReplay(env);
    const std::string driver = "Client" + std::to_string(::getpid());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        ::close(ready[0]);
        FrameCollector collector;
        if (NmConnectDriver(driver.c_str(), nullptr, FrameCollector::Callback, &collector) != 1) ::_exit(1);
        if (NmBindAdapter(kHandle, "replay0") != 1 || !collector.WaitFor(1)) ::_exit(2);
        const char byte = 'B';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the client did not get to capture";
    ::close(ready[0]);
    ASSERT_EQ(::kill(client, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    EXPECT_TRUE(ServiceEnvironment::WaitUntilStopped(driver)) << "the service sees its client gone and ends";

    FrameCollector collector;
    ASSERT_EQ(NmConnectDriver(driver.c_str(), nullptr, FrameCollector::Callback, &collector), 1)
        << NmErrorText(NmGetLastError());
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1);
    EXPECT_TRUE(collector.WaitFor(1));
    NmUnbindAdapter(kHandle);
    NmDisconnectDriver(kHandle);
}

// A service stopped past the library's reply limit: the call waiting fails
// with ETIMEDOUT, and once the service runs again the connection is in step:
// a filter and a bind get their own replies and the frames are filtered.
enum class TimedOutCall { SetFilter, Bind };
const char *NameOf(TimedOutCall call) { return call == TimedOutCall::SetFilter ? "SetFilter" : "Bind"; }
void PrintTo(TimedOutCall call, std::ostream *out) { *out << NameOf(call); }

class PktlinkPausedServiceTest : public ::testing::TestWithParam<TimedOutCall> {};

TEST_P(PktlinkPausedServiceTest, AReplyTooLateCostsOneCallNotTheConnection) {
    ServiceEnvironment env;
    const sniffer::testing::Ip wanted{10, 9, 0, 77};
    std::vector<Bytes> frames;
    for (uint32_t n = 1; n <= 6; ++n) {
        sniffer::testing::FrameAddresses addresses;
        if (n == 2 || n == 5) addresses.destinationIp = wanted;
        frames.push_back(NumberedFrame(n, addresses));
    }
    env.AddReplayAdapter("replay0", frames, std::vector<uint32_t>(frames.size(), 0));
    const std::string driver = "Pause" + std::to_string(::getpid());
    FrameCollector collector;
    ASSERT_EQ(NmConnectDriver(driver.c_str(), nullptr, FrameCollector::Callback, &collector), 1);
    const pid_t service = FindService(driver);
    ASSERT_GT(service, 0);

    ASSERT_EQ(::kill(service, SIGSTOP), 0);
    if (GetParam() == TimedOutCall::SetFilter) {
        // An item no frame carries, so that its late effect shows nowhere.
        const uint8_t nobody[6] = {2, 0, 0, 0, 0, 0x99};
        EXPECT_EQ(NmSetFilter(kHandle, FILTER_MAC_B, nobody), 0);
    } else {
        EXPECT_EQ(NmBindAdapter(kHandle, "replay0"), 0);
    }
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(ETIMEDOUT));
    ASSERT_EQ(::kill(service, SIGCONT), 0);

    ASSERT_EQ(NmSetFilter(kHandle, FILTER_IP_A, wanted.data()), 1) << NmErrorText(NmGetLastError());
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1) << NmErrorText(NmGetLastError());
    ASSERT_TRUE(collector.WaitFor(2));
    PktStatistics statistics{};
    ASSERT_EQ(NmGetStatistics(kHandle, &statistics), 1) << NmErrorText(NmGetLastError());
    EXPECT_EQ(statistics.filterRequests, GetParam() == TimedOutCall::SetFilter ? 2u : 1u)
        << "a request that timed out may still take effect";
    NmUnbindAdapter(kHandle);
    NmDisconnectDriver(kHandle);
    std::vector<uint32_t> numbers;
    for (const auto &f : collector.frames()) numbers.push_back(sniffer::testing::FrameNumber(f.bytes).value_or(0));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{2, 5}));
}

INSTANTIATE_TEST_SUITE_P(Calls, PktlinkPausedServiceTest,
                         ::testing::Values(TimedOutCall::SetFilter, TimedOutCall::Bind),
                         [](const ::testing::TestParamInfo<TimedOutCall> &call) {
                             return std::string(NameOf(call.param));
                         });

struct CommandRun {
    int exitCode;
    std::string output;
};

CommandRun RunCommand(const std::string &command) {
    CommandRun run{-1, ""};
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Outside text reaches the terminal without its controls: the replay
// file's name in pktcat's list, and an adapter name in the message of the
// service, each in a UTF-8 locale and in the C locale.
TEST(PktlinkLifecycleTest, NamesArePrintedWithTheirTerminalControlsEscaped) {
    ServiceEnvironment env;
    const std::string file = env.directory() + "/\x1b]0;owned\x07\x1b[2J\xe2\x80\xae\xc2\x9b\x9b.qmx";
    sniffer::testing::WriteCaptureFile(file, {NumberedFrame(1)}, {0});
    env.NameReplayFile("shown0", file);
    const std::string adapter = "bad\x1b[31m";
    for (const char *locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        const std::string prefix = std::string("LC_ALL=") + locale + " ";
        const CommandRun list = RunCommand(prefix + PKTCAT_PATH " --list");
        EXPECT_EQ(list.exitCode, 0) << list.output;
        const CommandRun bind = RunCommand(prefix + PKTCAT_PATH " --seconds 5 '" + adapter + "'");
        EXPECT_EQ(bind.exitCode, 1) << bind.output;
        EXPECT_NE(bind.output.find("snifferd: no adapter named bad\\x1B[31m"), std::string::npos) << bind.output;
        for (const CommandRun *run : {&list, &bind}) {
            for (const char *control : {"\x1b", "\x07", "\x9b", "\xe2\x80\xae"})
                EXPECT_EQ(run->output.find(control), std::string::npos) << run->output;
        }
        const std::string shown =
            std::string(locale) == "C"
                ? "shown0 - Replay of \\x1B]0;owned\\x07\\x1B[2J\xe2\\x80\xae\xc2\\x9B\\x9B.qmx\n"
                : "shown0 - Replay of \\x1B]0;owned\\x07\\x1B[2J\\u202E\\u009B\\x9B.qmx\n";
        EXPECT_NE(list.output.find(shown), std::string::npos) << list.output;
    }
}

TEST(PktlinkLifecycleTest, WithoutCapNetRawARealAdapterFailsWithTheReasonAndReplayStillWorks) {
    ServiceEnvironment env;
    env.AddReplayAdapter("replay0", {NumberedFrame(1), NumberedFrame(2)}, {0, 0});
    std::string prefix;
    if (::geteuid() == 0) {
        // Root has CAP_NET_RAW; take it out of the bounding set of the run.
        prefix = "capsh --drop=cap_net_raw -- -c 'exec \"$0\" \"$@\"' ";
    } else if (::getxattr(ServiceEnvironment::SnifferdPath().c_str(), "security.capability", nullptr, 0) >= 0) {
        GTEST_SKIP() << "snifferd has been granted CAP_NET_RAW";
    }
    const CommandRun live = RunCommand(prefix + PKTCAT_PATH " --count 1 --seconds 5 lo");
    EXPECT_EQ(live.exitCode, 1) << live.output;
    EXPECT_NE(live.output.find("snifferd: cannot capture on lo"), std::string::npos) << live.output;
    EXPECT_NE(live.output.find("CAP_NET_RAW"), std::string::npos) << live.output;
    EXPECT_NE(live.output.find("pktcat: bind: Operation not permitted"), std::string::npos) << live.output;

    const CommandRun replay = RunCommand(prefix + PKTCAT_PATH " --count 2 --seconds 10 replay0");
    EXPECT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_NE(replay.output.find("pktcat: 2 frames"), std::string::npos) << replay.output;
}

} // namespace
