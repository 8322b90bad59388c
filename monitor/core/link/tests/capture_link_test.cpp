// capture_link_test.cpp - a capture from a replay adapter of the real
// capture service through pktlink into the packet view: rows, ring and
// capture file and the rows of the tree; and a service that dies mid-capture, which the view reports
// and ends cleanly.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture_link.h"
#include "capture_reader.h"
#include "chain_fixture.h"
#include "fake_window.h"
#include "packet_view.h"
#include "parser_table.h"
#include "service_environment.h"

namespace {

using namespace qmx;
using sniffer::testing::Bytes;
using sniffer::testing::NumberedFrame;
using sniffer::testing::ServiceEnvironment;

// The capture service pktlink started for us: our child named snifferd.
pid_t OurSnifferd() {
    DIR *proc = opendir("/proc");
    pid_t found = -1;
    while (dirent *entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (comm) state ppid ..."
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(snifferd)") == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid()) found = pid;
    }
    closedir(proc);
    return found;
}

template <typename Done> bool WaitUntil(Done done, int seconds = 10) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class CaptureLinkTest : public ::testing::Test {
protected:
    void Start(std::vector<Bytes> frames, std::vector<uint32_t> times, bool fast) {
        env.AddReplayAdapter("replay0", frames, times);
        env.SetReplayFast(fast);
        PacketViewConfig config;
        config.workingFile = env.directory() + "/ethernet.cap";
        view = std::make_unique<PacketView>(chain.table(), buffer, window.ports(), config);
        link = std::make_unique<CaptureLink>(buffer, "Core" + std::to_string(getpid()));
        ASSERT_EQ(link->Connect(), 1);
    }
    // 200 numbered frames played in real time, one every stepMs.
    void StartPaced(uint32_t stepMs) {
        std::vector<Bytes> frames;
        std::vector<uint32_t> times;
        for (uint32_t n = 1; n <= 200; ++n) {
            frames.push_back(NumberedFrame(n));
            times.push_back(n * stepMs);
        }
        Start(frames, times, false);
    }
    void TearDown() override {
        if (link) link->Disconnect();
        view.reset();
    }
    std::vector<CaptureFrame> FileFrames() {
        std::vector<CaptureFrame> frames;
        CaptureReader reader;
        std::string error;
        if (reader.Open(view->config().workingFile.c_str(), &error) == 0) return frames;
        CaptureFrame frame;
        while (reader.Next(&frame) == ReadStatus::Frame) frames.push_back(frame);
        return frames;
    }

    // The Ethernet decoder, loaded from a registry of its own before the
    // service's environment takes over the process's registry.
    qmx::testing::DecoderChain chain{{qmx::testing::PluginPath("qpdetnt")}};
    ServiceEnvironment env;
    qmx::testing::FakeWindow window;
    CaptureBuffer buffer;
    std::unique_ptr<PacketView> view;
    std::unique_ptr<CaptureLink> link;
};

TEST_F(CaptureLinkTest, ReplayRunsIntoTheRingAndTheCaptureFile) {
    std::vector<Bytes> frames;
    for (uint32_t n = 1; n <= 300; ++n) frames.push_back(NumberedFrame(n));
    Start(frames, std::vector<uint32_t>(frames.size(), 0), true);
    view->CaptureToScreen();
    ASSERT_EQ(link->Bind("replay0"), 1);
    ASSERT_TRUE(WaitUntil([&] { return buffer.count() >= 300; })) << buffer.count();
    std::string reason;
    EXPECT_TRUE(link->ServiceAlive(&reason));
    link->Unbind();
    view->StopCapture();

    const auto written = FileFrames();
    ASSERT_EQ(written.size(), 300u);
    for (uint32_t n = 1; n <= 300; ++n) EXPECT_EQ(written[n - 1].sequence, n);
    uint8_t data[1514];
    uint32_t sequence = 0, timestamp = 0, length = sizeof data;
    ASSERT_EQ(view->ReadFrame(299, &sequence, &timestamp, data, &length), 1);
    EXPECT_EQ(sequence, 300u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), NumberedFrame(300));
    EXPECT_EQ(window.Last1(), "299");
    // Each frame is a row of the tree, keyed by its ring slot.
    view->rows().Apply(nullptr);
    ASSERT_EQ(view->rows().RootRows(), 300u);
    EXPECT_EQ(view->rows().ItemData(view->rows().Root(299)), 299);
    char text[256];
    view->rows().CopyText(view->rows().Root(0), text, sizeof text);
    EXPECT_EQ(std::string(text).substr(0, 10), "       1  ") << text;
}

TEST_F(CaptureLinkTest, ServiceThatDiesEndsTheCaptureWithAMessage) {
    StartPaced(50);
    view->CaptureToDisk();
    ASSERT_EQ(link->Bind("replay0"), 1);
    ASSERT_TRUE(WaitUntil([&] { return view->frameCounter() > 3; }));
    const pid_t service = OurSnifferd();
    ASSERT_GT(service, 0);
    ASSERT_EQ(kill(service, SIGKILL), 0);

    // The window looks at the service on a timer.
    std::string reason;
    ASSERT_TRUE(WaitUntil([&] { return !link->ServiceAlive(&reason); }));
    view->CaptureSourceLost(reason.c_str());
    EXPECT_EQ(view->mode(), MODE_IDLE);
    EXPECT_EQ(window.Status0().back(), "Capture service stopped: " + reason);
    EXPECT_FALSE(link->bound());

    // Every frame counted before the end is in the file, whole.
    const auto written = FileFrames();
    EXPECT_EQ(written.size(), view->frameCounter() - 1);
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i].sequence, i + 1);
}

// A fast replay still playing when Stop comes: after Stop no frame reaches
// the ring, and every row reads back the frame it was made of.
TEST_F(CaptureLinkTest, StopDuringAFastReplayKeepsEveryRowOnItsFrame) {
    std::vector<Bytes> frames;
    for (uint32_t n = 1; n <= 100000; ++n) frames.push_back(NumberedFrame(n));
    Start(frames, std::vector<uint32_t>(frames.size(), 0), true);
    // As in the window: as many slots as the row limit (MaxScreenRows).
    ASSERT_EQ(buffer.AllocateBuffer(view->config().maxScreenRows, &window), 0);
    view->CaptureToScreen();
    ASSERT_EQ(link->Bind("replay0"), 1);
    ASSERT_TRUE(WaitUntil([&] { return buffer.count() > 2000; }));
    view->StopCapture();
    const uint64_t stored = buffer.count();
    ASSERT_LT(stored, 100000u) << "the replay ended before Stop; nothing was tested";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(buffer.count(), stored);
    view->rows().Apply(nullptr);
    ASSERT_GT(view->rows().RootRows(), 0u);
    int wrong = 0;
    for (uint32_t r = 0; r < view->rows().RootRows(); ++r) {
        const RowHandle root = view->rows().Root(r);
        char text[256];
        view->rows().CopyText(root, text, sizeof text);
        uint8_t data[1514];
        uint32_t sequence = 0, timestamp = 0, length = sizeof data;
        ASSERT_EQ(view->ReadFrame(view->rows().ItemData(root), &sequence, &timestamp, data, &length), 1);
        wrong += sequence != std::strtoul(text, nullptr, 10);
    }
    EXPECT_EQ(wrong, 0) << "of " << view->rows().RootRows() << " rows";
}

// The state letter of a process in /proc ('Z' defunct), or 0 when it is gone.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

TEST_F(CaptureLinkTest, KilledServiceIsCollectedAndTheNextBindStartsANewOne) {
    StartPaced(20);
    view->CaptureToScreen();
    ASSERT_EQ(link->Bind("replay0"), 1);
    ASSERT_TRUE(WaitUntil([&] { return buffer.count() > 3; }));
    const pid_t service = OurSnifferd();
    ASSERT_GT(service, 0);
    ASSERT_EQ(kill(service, SIGKILL), 0);
    std::string reason;
    ASSERT_TRUE(WaitUntil([&] { return !link->ServiceAlive(&reason); }));
    view->CaptureSourceLost(reason.c_str());
    // No defunct child stays behind.
    EXPECT_EQ(ProcessState(service), 0) << "service " << service << " left as " << ProcessState(service);
    EXPECT_FALSE(link->connected());

    // The next capture runs on a new service.
    view->CaptureToScreen();
    const uint64_t before = buffer.count();
    ASSERT_EQ(link->Bind("replay0"), 1);
    EXPECT_TRUE(link->connected());
    const pid_t second = OurSnifferd();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, service);
    EXPECT_TRUE(WaitUntil([&] { return buffer.count() > before + 3; })) << buffer.count();
    EXPECT_TRUE(link->ServiceAlive(&reason));
}

} // namespace
