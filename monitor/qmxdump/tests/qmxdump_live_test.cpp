// qmxdump_live_test.cpp - qmxdump --list-adapters and --live against the
// real capture service, with replay adapters (no privilege needed): the rows
// and capture files of a live capture against those of the sample file, the
// ends of a capture (count, time, signals, the service's end, an output that
// fails or blocks), bind failures and bad usage. As root: a ping between two
// network namespaces, captured on one end of their veth pair.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "capture_file.h"
#include "capture_reader.h"
#include "netns_fixture.h"
#include "pktlink.h"
#include "qmxdump_process.h"
#include "service_environment.h"
#include "zephrane/registry.h"

namespace qmx::dump {
namespace {

using sniffer::testing::ServiceEnvironment;
using testing::DumpRegistry;
using testing::Outcome;
using testing::QmxdumpArgv;
using testing::RunningProgram;
using testing::RunProgram;
using testing::RunQmxdump;
using testing::Sample;

const char kReplayKey[] = "SOFTWARE\\Zephrane\\Sniffer\\Replay";

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::regex &TopLevelRow() {
    // The frame's number, its time, then the summary.
    static const std::regex kRow("^( *[0-9]{1,8}  )[0-9]{2,}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}  (.*)$");
    return kRow;
}

size_t TopLevelRows(const std::string &text) {
    std::vector<std::string> lines = Lines(text);
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
        return std::regex_match(line, TopLevelRow());
    }));
}

// The rows with the time left out of every frame's first row: replay frames
// are stamped as they are delivered, not with the file's times.
std::string WithoutTimes(const std::string &text) {
    std::string out;
    for (const std::string &line : Lines(text)) out += std::regex_replace(line, TopLevelRow(), "$1$2") + "\n";
    return out;
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

struct Frame {
    uint32_t sequence;
    uint32_t timestamp;
    std::vector<uint8_t> bytes;
    bool operator==(const Frame &o) const { return sequence == o.sequence && bytes == o.bytes; }
};

std::vector<Frame> FramesOf(const std::string &path, CaptureReader &reader) {
    std::string error;
    EXPECT_EQ(reader.Open(path.c_str(), &error), 1) << error;
    std::vector<Frame> frames;
    CaptureFrame frame;
    while (reader.Next(&frame) == ReadStatus::Frame)
        frames.push_back({frame.sequence, frame.timestamp, {frame.data.begin(), frame.data.end()}});
    return frames;
}

// The capture services that a process started: its children.
std::vector<pid_t> Children(pid_t pid) {
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (dir == nullptr) return children;
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/children");
        for (pid_t child; in >> child;) children.push_back(child);
    }
    closedir(dir);
    return children;
}

// True when a thread of the process is inside a write to its stdout.
bool BlockedWritingStdout(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (dir == nullptr) return false;
    bool blocked = false;
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/syscall");
        std::string number, firstArgument;
        in >> number >> firstArgument;
        blocked = blocked || (number == std::to_string(SYS_write) && firstArgument == "0x1");
    }
    closedir(dir);
    return blocked;
}

class LiveCaptureTest : public ::testing::Test {
protected:
    LiveCaptureTest() {
        namespace reg = zephrane::registry;
        // replay0 plays the sample as fast as it is taken; idle0 a capture
        // file without frames, after which it stays bound and quiet.
        CaptureFileWriter empty;
        EXPECT_EQ(empty.CreateCaptureFile(idleFile_.c_str()), 1);
        empty.Close();
        EXPECT_EQ(reg::RegWriteString(kReplayKey, "replay0", Sample("demo.pcap").c_str()), 0);
        EXPECT_EQ(reg::RegWriteString(kReplayKey, "idle0", idleFile_.c_str()), 0);
        EXPECT_EQ(reg::RegWriteDword(kReplayKey, "Fast", 1), 0);
    }
    ~LiveCaptureTest() override {
        EXPECT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME)) << "qmxdump stops the service it started";
    }

    // Starts a capture that runs until the test ends it, and waits until the
    // whole sample has been printed.
    std::unique_ptr<RunningProgram> StartPrintingTheSample() {
        auto program = std::make_unique<RunningProgram>(registry_, QmxdumpArgv({"--live", "replay0"}), outFile_);
        for (int i = 0; i < 3000 && TopLevelRows(ReadText(outFile_)) < 36 && !program->Ended(); ++i) usleep(10000);
        EXPECT_EQ(TopLevelRows(ReadText(outFile_)), 36u);
        return program;
    }
    std::string SampleRows(const std::vector<std::string> &options = {}) {
        std::vector<std::string> args = options;
        args.push_back(Sample("demo.pcap"));
        Outcome file = RunQmxdump(registry_, args);
        EXPECT_EQ(file.status, 0) << file.err;
        return file.out;
    }

    // Its own runtime directory (so its own service); the registry below
    // replaces the one it sets up.
    ServiceEnvironment env_;
    DumpRegistry registry_{testing::ShippedDecoders{}};
    std::string idleFile_ = registry_.file("idle.qmx");
    std::string outFile_ = registry_.file("live.txt");
};

TEST_F(LiveCaptureTest, ListAdaptersNamesTheReplayAdapters) {
    Outcome o = RunQmxdump(registry_, {"--list-adapters"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "replay0 - Replay (fast) of demo.pcap"), lines.end()) << o.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "idle0 - Replay (fast) of idle.qmx"), lines.end()) << o.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "lo - Loopback"), lines.end()) << o.out;
    EXPECT_EQ(o.err, "");
}

TEST_F(LiveCaptureTest, AFailedConnectStillListsAndSaysWhy) {
    const pid_t other = sniffer::testing::StartServiceByHand(PKTLINK_DRIVER_NAME);
    ASSERT_GT(other, 0);
    Outcome o = RunQmxdump(registry_, {"--list-adapters"});
    sniffer::testing::EndProcess(other);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "replay0 - Replay (fast) of demo.pcap"), lines.end()) << o.out;
    EXPECT_NE(o.err.find(std::string("cannot connect to the capture driver: ") + NmErrorText(PKTERR_SERVICE_FAILED)),
              std::string::npos)
        << o.err;
}

TEST_F(LiveCaptureTest, PrintsTheRowsOfTheFileApartFromTheTimes) {
    const struct {
        std::vector<std::string> live;  // besides --live replay0
        std::vector<std::string> file;  // besides the sample
        size_t frames;
    } cases[] = {
        {{"--count", "36"}, {}, 36},
        {{"--count", "36", "--no-details", "--levels", "1101"}, {"--no-details", "--levels", "1101"}, 36},
        {{"--count", "36", "--protocol", "TCP - Transmission Control Protocol", "--value", "80", "--type", "WORD",
          "--offset", "2"},
         {"--protocol", "TCP - Transmission Control Protocol", "--value", "80", "--type", "WORD", "--offset", "2"},
         36},
        // The count ends the capture after exactly that many frames, though
        // more arrive.
        {{"--count", "5"}, {"--frames", "1-5"}, 5},
    };
    for (const auto &c : cases) {
        // The time limit only ends a capture whose count would not.
        std::vector<std::string> args{"--live", "replay0", "--seconds", "120"};
        args.insert(args.end(), c.live.begin(), c.live.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        Outcome live = RunQmxdump(registry_, args);
        ASSERT_EQ(live.status, 0) << live.err;
        const std::string expected = SampleRows(c.file);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(WithoutTimes(live.out), WithoutTimes(expected));
        EXPECT_NE(live.err.find(std::to_string(c.frames) + " frame(s) captured"), std::string::npos) << live.err;
        EXPECT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
    }
}

TEST_F(LiveCaptureTest, WrittenCaptureFileHoldsTheFramesOfTheSample) {
    const std::string out = registry_.file("live.qmx");
    Outcome o = RunQmxdump(registry_, {"--live", "replay0", "--count", "36", "--seconds", "120", "--write-qmx", out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("36 frame(s) written"), std::string::npos) << o.err;

    CaptureReader written, sample;
    const std::vector<Frame> got = FramesOf(out, written);
    EXPECT_EQ(written.format(), CaptureFormat::QmxFile);
    EXPECT_EQ(got, FramesOf(Sample("demo.pcap"), sample));
    // The header holds the start of the capture, and the frames' times (of
    // their delivery) count from midnight of that day.
    const CaptureStartTime &start = written.startTime();
    EXPECT_GE(start.year, 2024);
    const uint32_t startOfDay =
        ((start.hour * 60u + start.minute) * 60u + start.second) * 1000u + start.milliseconds;
    ASSERT_FALSE(got.empty());
    EXPECT_GE(got.front().timestamp, startOfDay);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].timestamp, got[i - 1].timestamp) << i;

    // And it reads back as the same tree.
    Outcome back = RunQmxdump(registry_, {out});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(WithoutTimes(back.out), WithoutTimes(SampleRows()));
}

// The pcap and pcapng outputs of a live capture hold the frames the capture
// file holds, with the same times; together with it in one run.
TEST_F(LiveCaptureTest, PcapOutputsHoldTheFramesOfTheCaptureFile) {
    const std::string qmx = registry_.file("live.qmx"), pcap = registry_.file("live.pcap"),
                      pcapng = registry_.file("live.pcapng");
    Outcome o = RunQmxdump(registry_, {"--live", "replay0", "--count", "36", "--seconds", "120", "--write-qmx", qmx,
                                       "--write-pcap", pcap, "--write-pcapng", pcapng});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("36 frame(s) written"), std::string::npos) << o.err;
    CaptureReader fromQmx, fromPcap, fromPcapng, sample;
    const std::vector<Frame> frames = FramesOf(qmx, fromQmx);
    EXPECT_EQ(frames, FramesOf(Sample("demo.pcap"), sample));
    for (const auto &[path, reader] : {std::pair{&pcap, &fromPcap}, std::pair{&pcapng, &fromPcapng}}) {
        SCOPED_TRACE(*path);
        const std::vector<Frame> got = FramesOf(*path, *reader);
        EXPECT_EQ(got, frames);
        for (size_t i = 0; i < got.size() && i < frames.size(); ++i) EXPECT_EQ(got[i].timestamp, frames[i].timestamp);
    }
    EXPECT_EQ(fromPcapng.format(), CaptureFormat::Pcapng);
}

// A capture piped into another tool as it is made.
TEST_F(LiveCaptureTest, StandardOutputFeedsTsharkAsTheCaptureRuns) {
    struct stat st {};
    if (stat("/usr/bin/tshark", &st) != 0) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh installs it)";
    const std::string qmxdump = testing::QmxdumpArgv({})[0];
    Outcome o = RunProgram(registry_, {"/bin/sh", "-c",
                                       "\"$0\" --live replay0 --count 36 --seconds 120 --write-pcapng - | "
                                       "/usr/bin/tshark -r - -T fields -e frame.number -e frame.len",
                                       qmxdump});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 36u) << o.out << o.err;
    EXPECT_EQ(lines.front(), "1\t342");
}

TEST_F(LiveCaptureTest, SecondsEndACaptureOfAnIdleAdapter) {
    const std::string out = registry_.file("idle-live.qmx");
    const struct {
        std::vector<std::string> args;
        const char *reported;
    } cases[] = {
        {{"--live", "idle0", "--seconds", "1"}, "0 frame(s) captured"},
        {{"--live", "idle0", "--seconds", "1", "--write-qmx", out}, "0 frame(s) written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Outcome o = RunQmxdump(registry_, c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.reported), std::string::npos) << o.err;
    }
    CaptureReader reader;
    EXPECT_TRUE(FramesOf(out, reader).empty());
    EXPECT_EQ(reader.format(), CaptureFormat::QmxFile) << "a capture without frames is a header alone";
}

TEST_F(LiveCaptureTest, StopSignalsEndTheCaptureCleanly) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        std::unique_ptr<RunningProgram> program = StartPrintingTheSample();
        ASSERT_EQ(kill(program->pid(), signal), 0);
        Outcome o = program->Wait();
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find("36 frame(s) captured"), std::string::npos) << o.err;
        EXPECT_EQ(WithoutTimes(ReadText(outFile_)), WithoutTimes(SampleRows()));
        EXPECT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
    }
}

TEST_F(LiveCaptureTest, TheEndOfTheServiceEndsTheCapture) {
    std::unique_ptr<RunningProgram> program = StartPrintingTheSample();
    const std::vector<pid_t> services = Children(program->pid());
    ASSERT_EQ(services.size(), 1u);
    ASSERT_EQ(kill(services[0], SIGKILL), 0);
    Outcome o = program->Wait();
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("the capture service stopped"), std::string::npos) << o.err;
    EXPECT_EQ(WithoutTimes(ReadText(outFile_)), WithoutTimes(SampleRows())) << "the rows printed stay";
    // The next capture starts a new service.
    ASSERT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
    Outcome again = RunQmxdump(registry_, {"--live", "replay0", "--count", "36", "--seconds", "120"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(WithoutTimes(again.out), WithoutTimes(SampleRows()));
}

TEST_F(LiveCaptureTest, AClosedOutputEndsTheCapture) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    // The time limit only ends a capture that would otherwise run on.
    RunningProgram program(registry_, QmxdumpArgv({"--live", "replay0", "--seconds", "60"}), "", fds[1]);
    close(fds[1]);
    Outcome o = program.Wait();
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("cannot write the output: Broken pipe"), std::string::npos) << o.err;
}

TEST_F(LiveCaptureTest, AnOutputThatTakesNothingDoesNotHoldTheEndBack) {
    // A pipe that is full before qmxdump starts and that nobody reads: the
    // reader thread gets stuck writing the first frame's rows.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    const std::vector<char> filler(4096, 'x');
    while (write(fds[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(fcntl(fds[1], F_SETFL, 0), 0);
    RunningProgram program(registry_, QmxdumpArgv({"--live", "replay0"}), "", fds[1]);
    close(fds[1]);
    bool stuck = false;
    for (int i = 0; i < 3000 && !(stuck = BlockedWritingStdout(program.pid())) && !program.Ended(); ++i) usleep(10000);
    ASSERT_TRUE(stuck);
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    Outcome o = program.Wait();
    close(fds[0]);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("the output has taken nothing for 5 seconds"), std::string::npos) << o.err;
}

TEST_F(LiveCaptureTest, ABindFailureSaysWhyAndLeavesNoFile) {
    const std::string out = registry_.file("none.qmx");
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"--live", "nosuch0", "--count", "1"}, std::string("cannot capture on nosuch0: ") + NmErrorText(ENODEV)},
        {{"--live", "nosuch0", "--write-qmx", out}, std::string("cannot capture on nosuch0: ") + NmErrorText(ENODEV)},
        {{"--live", std::string(32, 'r')},
         "cannot capture on " + std::string(32, 'r') + ": " + NmErrorText(PKTERR_ADAPTER_NAME_TOO_LONG)},
        // The name from the command line comes back with its controls escaped.
        {{"--live", "x\x1b]0;T\a"}, "cannot capture on x\\x1B]0;T\\x07: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Outcome o = RunQmxdump(registry_, c.args);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << "a terminal control reached stderr";
    }
    EXPECT_FALSE(Exists(out)) << "a capture file without a capture is not left behind";
}

TEST_F(LiveCaptureTest, OptionsThatDoNotGoTogetherAreBadUsage) {
    const std::string out = registry_.file("usage.qmx");
    const std::vector<std::string> cases[] = {
        {"--live", "replay0", Sample("demo.pcap")},
        {"--live", "replay0", "--page", "1"},
        {"--live", "replay0", "--frames", "1-5"},
        {"--live", "replay0", "--write-pcap", out, "--no-details"},
        {"--live", "replay0", "--write-pcap", "-", "--write-pcapng", "-"},
        {"--live", "replay0", "--write-qmx", out, "--levels", "1"},
        {"--list-adapters", "--live", "replay0"},
        {"--count", "5", Sample("demo.pcap")},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Outcome o = RunQmxdump(registry_, args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("Try 'qmxdump --help'"), std::string::npos) << o.err;
    }
    EXPECT_FALSE(Exists(out));
    Outcome help = RunQmxdump(registry_, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *option : {"--live ADAPTER", "--count N", "--seconds S", "--list-adapters"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// As root: a ping from one namespace to the other, captured in the second
// on its end of the veth pair.
TEST_F(LiveCaptureTest, APingOverVethShowsItsEchoRows) {
    if (geteuid() != 0) GTEST_SKIP() << "live capture over veth needs root (CI runs as root)";
    pktlink::testing::VethPair pair;
    ASSERT_TRUE(pair.ok());
    RunningProgram program(registry_,
                           {"ip", "netns", "exec", pair.nsB, QMXDUMP_PATH, "--live", pair.ifB, "--count", "6"},
                           outFile_);
    // Pings until six frames are in: those sent before the bind are not
    // seen. The pair has static neighbours and no IPv6, so nothing else
    // comes.
    for (int i = 0; i < 100 && !program.Ended(); ++i)
        pktlink::testing::VethPair::Shell("ip netns exec " + pair.nsA + " ping -c 1 -W 1 10.200.0.2");
    Outcome o = program.Wait();
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string rows = ReadText(outFile_);
    EXPECT_EQ(TopLevelRows(rows), 6u) << rows;
    std::vector<std::string> lines = Lines(rows);
    auto count = [&](const std::string &text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("  0800"), 6) << rows;
    EXPECT_EQ(count("IP  src: 010.200.000.001  dest: 010.200.000.002  prot: 1") +
                  count("IP  src: 010.200.000.002  dest: 010.200.000.001  prot: 1"),
              6)
        << rows;
    EXPECT_EQ(count("ICMP  Type: 8  Code: 0") + count("ICMP  Type: 0  Code: 0"), 6) << rows;
    EXPECT_GE(count("echo request  identifier: "), 2) << rows;
    EXPECT_GE(count("echo reply  identifier: "), 2) << rows;
}

} // namespace
} // namespace qmx::dump
