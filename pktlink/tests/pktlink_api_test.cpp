// pktlink_api_test.cpp - the exports against the real capture service with
// replay adapters (no privilege needed): the connect, bind, unbind and
// disconnect rules and their error codes, the adapter list, the filter
// requests, frame delivery (empty records passed over), the full ring
// against fast replay, and an unbind whose callback does not return.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "pktlink.h"
#include "service_environment.h"

namespace {

using sniffer::testing::Bytes;
using sniffer::testing::DeliveredFrame;
using sniffer::testing::FrameAddresses;
using sniffer::testing::FrameCollector;
using sniffer::testing::FrameNumber;
using sniffer::testing::Gate;
using sniffer::testing::NumberedFrame;
using sniffer::testing::ServiceEnvironment;
using sniffer::testing::ThreadCount;
using sniffer::testing::WaitForThreadCount;

constexpr int kHandle = 1;

std::vector<Bytes> Numbered(uint32_t count, const FrameAddresses &a = {}) {
    std::vector<Bytes> frames;
    for (uint32_t n = 1; n <= count; ++n) frames.push_back(NumberedFrame(n, a));
    return frames;
}

int64_t MillisecondsSinceMidnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL + now.tv_nsec / 1000000;
}

PktStatistics Statistics() {
    PktStatistics s{};
    EXPECT_EQ(NmGetStatistics(kHandle, &s), 1);
    return s;
}

class PktlinkApiTest : public ::testing::Test {
protected:
    void TearDown() override {
        NmUnbindAdapter(kHandle);
        NmDisconnectDriver(kHandle);
    }
    bool Connect(const char *driver = PKTLINK_DRIVER_NAME) {
        return NmConnectDriver(driver, nullptr, FrameCollector::Callback, &collector_) == kHandle;
    }
    std::vector<uint32_t> Sequences() {
        std::vector<uint32_t> out;
        for (const DeliveredFrame &f : collector_.frames()) out.push_back(f.sequence);
        return out;
    }
    std::vector<uint32_t> Numbers() {
        std::vector<uint32_t> out;
        for (const DeliveredFrame &f : collector_.frames()) out.push_back(FrameNumber(f.bytes).value_or(0));
        return out;
    }

    ServiceEnvironment env_;
    FrameCollector collector_;
};

TEST_F(PktlinkApiTest, ConnectingTwiceFailsAndKeepsTheFirstConnection) {
    env_.AddReplayAdapter("replay0", Numbered(3), {0, 0, 0});
    ASSERT_TRUE(Connect());
    EXPECT_EQ(NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_ALREADY_CONNECTED));
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1) << NmErrorText(NmGetLastError());
    ASSERT_TRUE(collector_.WaitFor(3));
    EXPECT_EQ(Numbers(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(PktlinkApiTest, DriverNamesOfUpTo32Characters) {
    const struct {
        std::string name;
        int result;
        uint32_t error;
    } cases[] = {
        {std::string(32, 'D'), 1, 0},
        {std::string(33, 'D'), 0, PKTERR_NAME_TOO_LONG},
        {"../escape", 0, PKTERR_SERVICE_FAILED},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NmConnectDriver(c.name.c_str(), nullptr, nullptr, nullptr), c.result) << c.name;
        if (c.result == 1) {
            NmDisconnectDriver(kHandle);
            EXPECT_TRUE(ServiceEnvironment::WaitUntilStopped(c.name)) << "the disconnect stops the service";
        } else {
            EXPECT_EQ(NmGetLastError(), c.error) << c.name;
        }
    }
}

TEST_F(PktlinkApiTest, AdapterNamesOfUpTo31Characters) {
    const std::string name31 = "r" + std::string(30, 'x');
    const std::string name32 = "r" + std::string(31, 'x');
    env_.AddReplayAdapter(name31, Numbered(2), {0, 0});
    env_.AddReplayAdapter(name32, Numbered(2), {0, 0});
    ASSERT_TRUE(Connect());
    EXPECT_EQ(NmBindAdapter(kHandle, name32.c_str()), 0);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_ADAPTER_NAME_TOO_LONG));
    ASSERT_EQ(NmBindAdapter(kHandle, name31.c_str()), 1) << NmErrorText(NmGetLastError());
    EXPECT_TRUE(collector_.WaitFor(2));
}

TEST_F(PktlinkApiTest, TheAdapterListAndItsEnds) {
    env_.AddReplayAdapter("replay0", Numbered(1), {0});
    env_.AddReplayAdapter("lo", Numbered(1), {0});                      // a kernel interface's name
    env_.AddReplayAdapter("r" + std::string(31, 'y'), Numbered(1), {0}); // too long to bind
    ASSERT_TRUE(Connect());
    char name[PKTLINK_NAME_SIZE];
    char description[PKTLINK_NAME_SIZE];
    EXPECT_EQ(NmGetAdapter(kHandle, ADAPTER_NEXT, name, description), 0) << "next before first";
    std::vector<std::string> listed;
    for (int mode = ADAPTER_FIRST; NmGetAdapter(kHandle, mode, name, description) == 1; mode = ADAPTER_NEXT)
        listed.push_back(std::string(name) + " - " + description);
    EXPECT_EQ(NmGetAdapter(kHandle, ADAPTER_NEXT, name, description), 0) << "after the last, the list is closed";
    EXPECT_EQ(NmGetAdapter(kHandle, ADAPTER_CLOSE, nullptr, nullptr), 1);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "lo - Loopback"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "replay0 - Replay of replay0.qmx"), listed.end());
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const std::string &l) { return l.rfind("lo ", 0) == 0; }),
              1)
        << "the interface wins over a replay adapter of its name";
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const std::string &l) { return l[0] == 'r' && l[1] == 'y'; }),
              0);
    NmDisconnectDriver(kHandle);
    EXPECT_EQ(NmGetAdapter(kHandle, ADAPTER_FIRST, name, description), 0) << "no platform after a disconnect";
}

TEST_F(PktlinkApiTest, AFailedConnectStillListsTheAdapters) {
    EXPECT_EQ(NmConnectDriver(std::string(33, 'x').c_str(), nullptr, nullptr, nullptr), 0);
    char name[PKTLINK_NAME_SIZE];
    char description[PKTLINK_NAME_SIZE];
    EXPECT_EQ(NmGetAdapter(kHandle, ADAPTER_FIRST, name, description), 1);
    EXPECT_GT(std::strlen(name), 0u);
}

TEST_F(PktlinkApiTest, CallsOutOfOrderFailWithTheirCodes) {
    const uint8_t ip[4] = {10, 0, 0, 1};
    NmDisconnectDriver(kHandle);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_CONNECTED)) << "disconnect without connect";
    EXPECT_EQ(NmBindAdapter(kHandle, "lo"), 0);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_CONNECTED)) << "bind without connect";
    EXPECT_EQ(NmSetFilter(kHandle, FILTER_IP_A, ip), 0);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_CONNECTED)) << "filter without connect";
    ASSERT_TRUE(Connect());
    NmUnbindAdapter(kHandle);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_BOUND)) << "unbind without bind";
}

TEST_F(PktlinkApiTest, ServiceAlreadyRunningFailsTheConnect) {
    const pid_t other = sniffer::testing::StartServiceByHand(PKTLINK_DRIVER_NAME);
    ASSERT_GT(other, 0);
    EXPECT_FALSE(Connect());
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_SERVICE_FAILED));
    EXPECT_EQ(::kill(other, 0), 0) << "the other program's service runs on";
    sniffer::testing::EndProcess(other);
    EXPECT_TRUE(Connect()) << "a failed connect leaves the library ready for another attempt";
}

TEST_F(PktlinkApiTest, ReplayDeliversTheFileFramesNumberedFromOneAndStaysBound) {
    const std::vector<Bytes> frames = Numbered(20);
    std::vector<uint32_t> times;
    for (uint32_t i = 0; i < 20; ++i) times.push_back(50000 + i * 5);
    env_.AddReplayAdapter("replay0", frames, times);
    ASSERT_TRUE(Connect());
    const int64_t bound = MillisecondsSinceMidnight();
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1) << NmErrorText(NmGetLastError());
    ASSERT_TRUE(collector_.WaitFor(20));
    const auto got = collector_.frames();
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(got[i].sequence, i + 1);
        EXPECT_EQ(got[i].bytes, frames[i]);
        if (i > 0) {
            EXPECT_GE(got[i].timestamp, got[i - 1].timestamp);
        }
        // Stamped on delivery, in milliseconds since local midnight (not the file's times).
        EXPECT_GE(got[i].timestamp + 1, bound) << i;
        EXPECT_LT(got[i].timestamp, bound + 120000) << i;
    }
    // The last frame is due 95 ms after the first, which came no sooner than the bind.
    EXPECT_GE(got[19].timestamp + 1, bound + 95) << "not faster than the recorded pace";
    // At the end of the file the adapter stays bound and quiet.
    const PktStatistics s = Statistics();
    EXPECT_EQ(s.delivered, 20u);
    EXPECT_EQ(s.dropped, 0u);
    NmUnbindAdapter(kHandle);
    NmUnbindAdapter(kHandle);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_BOUND)) << "the first unbind found it bound";
    EXPECT_EQ(collector_.size(), 20u);
}

TEST_F(PktlinkApiTest, AFailedBindLeavesTheLibraryConnectedAndReleasesItsThread) {
    env_.AddReplayAdapter("replay0", Numbered(2), {0, 0});
    env_.AddReplayAdapter("missing0", Numbered(1), {0});
    ASSERT_EQ(::unlink((env_.directory() + "/missing0.qmx").c_str()), 0);
    ASSERT_TRUE(Connect());
    const int threads = ThreadCount();
    EXPECT_EQ(NmBindAdapter(kHandle, "nosuch0"), 0);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(ENODEV));
    EXPECT_EQ(NmBindAdapter(kHandle, "missing0"), 0);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(ENOENT)) << "a replay adapter whose file is gone";
    EXPECT_TRUE(WaitForThreadCount(threads)) << "the reader thread of a failed bind is released";
    NmUnbindAdapter(kHandle);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_BOUND));
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1) << NmErrorText(NmGetLastError());
    EXPECT_TRUE(collector_.WaitFor(2));
}

TEST_F(PktlinkApiTest, FilterRequestsByKind) {
    ASSERT_TRUE(Connect());
    const uint8_t zero[6] = {};
    const uint8_t ip[4] = {10, 1, 2, 3};
    const uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
    struct Case {
        const char *what;
        int kind;
        const void *value;
        int result;
        bool sent;
        uint32_t items; // after the call
    };
    const Case cases[] = {
        {"kind 5 sends nothing", 5, ip, PKTERR_BAD_FILTER_KIND, false, 0},
        {"kind 0 sends nothing", 0, ip, PKTERR_BAD_FILTER_KIND, false, 0},
        {"kind 3 with a zero address sends bit 40 and a zero ipA", FILTER_IP_A, zero, 1, true, 0},
        {"kind 3 sets ipA", FILTER_IP_A, ip, 1, true, 0x40},
        {"kind 1 sets macA", FILTER_MAC_A, mac, 1, true, 0x50},
        {"kind 4 sets ipB", FILTER_IP_B, ip, 1, true, 0xD0},
        {"kind 2 sets macB", FILTER_MAC_B, mac, 1, true, 0xF0},
        {"kind 3 with a zero address removes ipA", FILTER_IP_A, zero, 1, true, 0xB0},
        {"a missing value", FILTER_MAC_B, nullptr, 0, false, 0xB0},
    };
    for (const Case &c : cases) {
        const uint32_t requestsBefore = Statistics().filterRequests;
        const uint32_t errorBefore = NmGetLastError();
        EXPECT_EQ(NmSetFilter(kHandle, c.kind, c.value), c.result) << c.what;
        const PktStatistics after = Statistics();
        EXPECT_EQ(after.filterRequests, requestsBefore + (c.sent ? 1 : 0)) << c.what;
        EXPECT_EQ(after.filterItems, c.items) << c.what;
        if (c.result == PKTERR_BAD_FILTER_KIND) {
            EXPECT_EQ(NmGetLastError(), errorBefore) << c.what << ": the last-error value is not set";
        }
    }
}

TEST_F(PktlinkApiTest, TheFilterPassesOnlyFramesOfItsAddresses) {
    // Frame n comes from one of three hosts; the filter's items pick hosts.
    const sniffer::testing::Mac macs[3] = {{2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 3}};
    const sniffer::testing::Ip ips[3] = {{10, 0, 0, 1}, {10, 0, 0, 2}, {10, 0, 0, 3}};
    const sniffer::testing::Mac gateway{2, 0, 0, 0, 0, 9};
    const sniffer::testing::Ip server{10, 0, 0, 9};
    std::vector<Bytes> frames;
    for (uint32_t n = 1; n <= 9; ++n) {
        FrameAddresses a;
        const int host = static_cast<int>(n - 1) % 3;
        // Odd frames go from the host, even ones come back to it.
        a.source = n % 2 ? macs[host] : gateway;
        a.destination = n % 2 ? gateway : macs[host];
        a.sourceIp = n % 2 ? ips[host] : server;
        a.destinationIp = n % 2 ? server : ips[host];
        frames.push_back(NumberedFrame(n, a));
    }
    env_.AddReplayAdapter("replay0", frames, std::vector<uint32_t>(9, 0));
    struct Item {
        int kind;
        const uint8_t *value;
    };
    const struct {
        const char *what;
        std::vector<Item> items;
        std::vector<uint32_t> numbers;
    } cases[] = {
        {"no item", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"mac of host 1", {{FILTER_MAC_A, macs[0].data()}}, {1, 4, 7}},
        {"ip of host 2 as ipB", {{FILTER_IP_B, ips[1].data()}}, {2, 5, 8}},
        {"mac of host 1 or ip of host 3", {{FILTER_MAC_B, macs[0].data()}, {FILTER_IP_A, ips[2].data()}},
         {1, 3, 4, 6, 7, 9}},
    };
    for (const auto &c : cases) {
        FrameCollector collector;
        ASSERT_EQ(NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, FrameCollector::Callback, &collector), 1);
        for (const Item &item : c.items) ASSERT_EQ(NmSetFilter(kHandle, item.kind, item.value), 1) << c.what;
        ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1);
        ASSERT_TRUE(collector.WaitFor(c.numbers.size())) << c.what;
        // All nine frames are read before the counters say so.
        for (int i = 0; i < 500 && Statistics().received < 9; ++i) usleep(10000);
        std::vector<uint32_t> numbers, sequences;
        for (const auto &f : collector.frames()) {
            numbers.push_back(FrameNumber(f.bytes).value_or(0));
            sequences.push_back(f.sequence);
        }
        EXPECT_EQ(numbers, c.numbers) << c.what;
        EXPECT_EQ(Statistics().filtered, 9 - c.numbers.size()) << c.what;
        for (size_t i = 0; i < sequences.size(); ++i)
            EXPECT_EQ(sequences[i], i + 1) << c.what << ": sequence numbers count passed frames";
        NmUnbindAdapter(kHandle);
        NmDisconnectDriver(kHandle);
        ASSERT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
    }
}

// 3000 frames stamped alike come as one burst into a 64 KiB ring while the
// callback holds the first one.
TEST_F(PktlinkApiTest, ReplayPassesOverEmptyRecordsWhereverTheyStand) {
    const struct {
        const char *where;
        std::vector<size_t> lengths; // 0: an empty record
    } files[] = {
        {"at the start", {0, 60, 60, 60}},
        {"in the middle", {60, 0, 60, 60}},
        {"at the end", {60, 60, 60, 0}},
        {"several", {0, 0, 60, 0, 60, 60, 0, 0}},
    };
    for (const bool fast : {true, false}) {
        for (const auto &file : files) {
            SCOPED_TRACE(std::string(fast ? "fast" : "paced") + " replay, empty records " + file.where);
            std::vector<Bytes> frames;
            std::vector<uint32_t> times;
            std::vector<uint32_t> numbers;
            for (size_t length : file.lengths) {
                const uint32_t n = static_cast<uint32_t>(frames.size() + 1);
                frames.push_back(length == 0 ? Bytes{} : NumberedFrame(n, {}, length));
                if (length != 0) numbers.push_back(n);
                times.push_back(static_cast<uint32_t>(times.size() * 5));
            }
            const std::string path = env_.directory() + "/empty.pcap";
            sniffer::testing::WritePcapFile(path, frames, times);
            env_.NameReplayFile("empty0", path);
            env_.SetReplayFast(fast);
            FrameCollector collector;
            ASSERT_EQ(NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, FrameCollector::Callback, &collector), 1);
            ASSERT_EQ(NmBindAdapter(kHandle, "empty0"), 1) << NmErrorText(NmGetLastError());
            EXPECT_TRUE(collector.WaitFor(numbers.size(), 5000));
            std::vector<uint32_t> got, sequences;
            for (const DeliveredFrame &f : collector.frames()) {
                got.push_back(FrameNumber(f.bytes).value_or(0));
                sequences.push_back(f.sequence);
            }
            EXPECT_EQ(got, numbers);
            std::vector<uint32_t> fromOne(numbers.size());
            for (size_t i = 0; i < fromOne.size(); ++i) fromOne[i] = static_cast<uint32_t>(i + 1);
            EXPECT_EQ(sequences, fromOne) << "an empty record takes no number";
            EXPECT_EQ(Statistics().delivered, numbers.size());
            NmUnbindAdapter(kHandle);
            NmDisconnectDriver(kHandle);
            ASSERT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
        }
    }
}

class PktlinkBurstTest : public PktlinkApiTest {
protected:
    static constexpr uint32_t kFrames = 3000;
    void SetUp() override {
        env_.SetRingSize(64 * 1024);
        env_.AddReplayAdapter("burst0", Numbered(kFrames), std::vector<uint32_t>(kFrames, 1000));
        collector_.beforeStore = [this](const DeliveredFrame &) {
            if (!held_.exchange(true)) {
                inCallback_.Open();
                release_.Wait();
            }
        };
    }
    // Holds the first frame until the service has read `until` frames, or
    // (until 0) until its counters stop moving; then lets it go. Returns
    // the frames the service had read.
    uint64_t HoldWhileTheServiceReads(uint64_t until) {
        EXPECT_TRUE(inCallback_.Wait());
        uint64_t last = UINT64_MAX;
        int still = 0;
        for (int i = 0; i < 1000; ++i) {
            usleep(20000);
            const uint64_t now = Statistics().received;
            still = now == last ? still + 1 : 0;
            last = now;
            if (until != 0 ? now >= until : still >= 5) break;
        }
        release_.Open();
        return last;
    }
    std::atomic<bool> held_{false};
    Gate inCallback_, release_;
};

TEST_F(PktlinkBurstTest, AFullRingDropsAndCountsWhatItDrops) {
    ASSERT_TRUE(Connect());
    ASSERT_EQ(NmBindAdapter(kHandle, "burst0"), 1);
    EXPECT_EQ(HoldWhileTheServiceReads(kFrames), kFrames) << "at the recorded pace the service does not wait";
    const PktStatistics s = Statistics();
    EXPECT_GT(s.dropped, 0u);
    EXPECT_EQ(s.delivered + s.dropped, kFrames);
    ASSERT_TRUE(collector_.WaitFor(s.delivered));
    const auto sequences = Sequences();
    EXPECT_EQ(sequences.size(), s.delivered);
    // A dropped frame leaves a gap in the sequence numbers.
    uint64_t gaps = 0;
    for (size_t i = 0; i < sequences.size(); ++i) {
        const uint32_t previous = i == 0 ? 0 : sequences[i - 1];
        ASSERT_GT(sequences[i], previous);
        gaps += sequences[i] - previous - 1;
    }
    gaps += kFrames - sequences.back();
    EXPECT_EQ(gaps, s.dropped);
}

TEST_F(PktlinkBurstTest, FastReplayWaitsForRoomAndLosesNothing) {
    env_.SetReplayFast(true);
    ASSERT_TRUE(Connect());
    ASSERT_EQ(NmBindAdapter(kHandle, "burst0"), 1);
    // Held, the reader leaves the ring full: a fast replay cannot get
    // through the file, however long it is given.
    EXPECT_LT(HoldWhileTheServiceReads(0), kFrames) << "the service waited while the ring was full";
    ASSERT_TRUE(collector_.WaitFor(kFrames));
    const auto sequences = Sequences();
    for (uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(sequences[i], i + 1);
    EXPECT_EQ(Numbers().back(), kFrames);
    EXPECT_EQ(Statistics().dropped, 0u);
}

TEST_F(PktlinkApiTest, AnUnbindWhoseCallbackBlocksReturnsAndTheNextBindStartsAfresh) {
    env_.AddReplayAdapter("replay0", Numbered(5), {0, 0, 0, 0, 0});
    Gate inCallback, release;
    std::atomic<bool> holding{true};
    std::thread::id heldThread;
    collector_.beforeStore = [&](const DeliveredFrame &f) {
        if (holding.exchange(false)) {
            heldThread = f.thread;
            inCallback.Open();
            release.Wait();
        }
    };
    ASSERT_TRUE(Connect());
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1);
    ASSERT_TRUE(inCallback.Wait());
    // The callback is still held: the unbind returns at its limit anyway.
    NmUnbindAdapter(kHandle);
    NmUnbindAdapter(kHandle);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_BOUND)) << "the unbind completed";

    // The next bind gets its own reader; the abandoned one, once released,
    // delivers nothing more, although its ring still held frames.
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1) << NmErrorText(NmGetLastError());
    release.Open();
    ASSERT_TRUE(collector_.WaitFor(6));
    usleep(100000);
    std::vector<uint32_t> first, second;
    for (const DeliveredFrame &f : collector_.frames()) (f.thread == heldThread ? first : second).push_back(f.sequence);
    EXPECT_EQ(first, std::vector<uint32_t>{1}) << "only the frame held at the unbind";
    EXPECT_EQ(second, (std::vector<uint32_t>{1, 2, 3, 4, 5})) << "the second bind numbers from 1";
}

TEST_F(PktlinkApiTest, ACallbackMayUnbindFromTheReaderThread) {
    env_.AddReplayAdapter("replay0", Numbered(5), {0, 0, 0, 0, 0});
    Gate unbound;
    collector_.beforeStore = [&](const DeliveredFrame &f) {
        if (f.sequence == 1) {
            NmUnbindAdapter(kHandle);
            unbound.Open();
        }
    };
    ASSERT_TRUE(Connect());
    const int threads = ThreadCount();
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1);
    ASSERT_TRUE(unbound.Wait());
    EXPECT_TRUE(WaitForThreadCount(threads)) << "the reader thread ended after its callback";
    EXPECT_EQ(Sequences(), std::vector<uint32_t>{1});
    NmUnbindAdapter(kHandle);
    EXPECT_EQ(NmGetLastError(), static_cast<uint32_t>(PKTERR_NOT_BOUND));
}

TEST_F(PktlinkApiTest, ADisconnectWhileBoundUnbindsFirst) {
    std::vector<uint32_t> times;
    for (uint32_t i = 0; i < 100; ++i) times.push_back(i * 100); // ten seconds of frames
    env_.AddReplayAdapter("replay0", Numbered(100), times);
    ASSERT_TRUE(Connect());
    const int threads = ThreadCount();
    ASSERT_EQ(NmBindAdapter(kHandle, "replay0"), 1);
    ASSERT_TRUE(collector_.WaitFor(2));
    NmDisconnectDriver(kHandle);
    const size_t delivered = collector_.size();
    EXPECT_TRUE(WaitForThreadCount(threads)) << "no reader thread outlives the disconnect";
    usleep(300000);
    EXPECT_EQ(collector_.size(), delivered) << "no callback after the disconnect";
    EXPECT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
}

} // namespace
