// reader_thread_test.cpp - the reader thread on rings laid out by hand in
// shared memory: all pending records per signal, the wrap marker, stop with
// records pending, over-long and damaged records, both callback variants,
// and its end when the service hangs up or a failed bind releases it.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/thread.h"
#include "ring_reader.h"
#include "reader_thread.h"
#include "service_environment.h"
#include "sniffer/shared_memory.h"

namespace pktlink {
namespace {

using sniffer::RingHeader;
using sniffer::RingRecordHeader;
using sniffer::testing::Bytes;
using sniffer::testing::FrameCollector;
using sniffer::testing::Gate;
using sniffer::testing::NumberedFrame;

constexpr size_t kRingSize = 64 * 1024;
constexpr uint32_t kDriverBase = 0x40000000;

class PktlinkReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory_ = sniffer::CreateSealedMemory("test ring", kRingSize);
        ASSERT_TRUE(memory_.valid());
        session_ = std::make_shared<BindSession>();
        session_->region = sniffer::MappedRegion::Map(memory_.get(), kRingSize);
        ASSERT_TRUE(session_->region.valid());
        ASSERT_TRUE(session_->startEvent.Create());
        session_->dataEvent = std::make_shared<platform::Event>();
        ASSERT_TRUE(session_->dataEvent->Create());
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        session_->connectionWatch.reset(pair[0]);
        serviceEnd_.reset(pair[1]);
        session_->callbackEx = FrameCollector::Callback;
        session_->context = &collector_;
        header() = RingHeader{0, kDriverBase + 24, kDriverBase + 24, 24, kDriverBase, 0};
    }
    void TearDown() override {
        session_->stop = 1;
        session_->startEvent.Signal();
        session_->dataEvent->Signal();
        EXPECT_TRUE(thread_.WaitForEnd(5000));
    }

    RingHeader &header() { return *reinterpret_cast<RingHeader *>(session_->region.bytes().data()); }
    // Writes a record at offset by hand; returns the offset after it.
    uint32_t Put(uint32_t offset, uint32_t sequence, const Bytes &frame, uint32_t length = UINT32_MAX) {
        RingRecordHeader h{sequence, 0, sequence * 10, 0, length == UINT32_MAX ? static_cast<uint32_t>(frame.size()) : length};
        uint8_t *p = session_->region.bytes().data() + offset;
        std::memcpy(p, &h, sizeof h);
        if (!frame.empty()) std::memcpy(p + sizeof h, frame.data(), frame.size());
        return offset + static_cast<uint32_t>(sizeof h + frame.size());
    }
    void Start(bool withContext = true) {
        ASSERT_TRUE(thread_.Start([s = session_, withContext] { withContext ? ReaderThreadEx(s) : ReaderThread(s); }));
        session_->startEvent.Signal();
    }
    std::vector<uint32_t> Sequences() {
        std::vector<uint32_t> out;
        for (const auto &f : collector_.frames()) out.push_back(f.sequence);
        return out;
    }

    zephrane::UniqueFd memory_;
    zephrane::UniqueFd serviceEnd_;
    std::shared_ptr<BindSession> session_;
    FrameCollector collector_;
    platform::Thread thread_;
};

TEST_F(PktlinkReaderTest, ThreePendingRecordsAndOneSignalAreAllDelivered) {
    uint32_t at = 24;
    for (uint32_t s = 1; s <= 3; ++s) at = Put(at, s, NumberedFrame(s));
    header().pending = 3;
    session_->dataEvent->Signal();
    Start();
    ASSERT_TRUE(collector_.WaitFor(3));
    const auto frames = collector_.frames();
    for (uint32_t s = 1; s <= 3; ++s) {
        EXPECT_EQ(frames[s - 1].sequence, s);
        EXPECT_EQ(frames[s - 1].timestamp, s * 10);
        EXPECT_EQ(frames[s - 1].bytes, NumberedFrame(s));
    }
    EXPECT_EQ(std::atomic_ref<uint32_t>(header().pending).load(), 0u);
    EXPECT_EQ(header().readUser, at);
    EXPECT_EQ(header().readDriver, kDriverBase + at);
}

TEST_F(PktlinkReaderTest, AWrapMarkerSendsTheReaderToTheFirstRecordPosition) {
    // The oldest record is the wrap marker at 5000; the next lies at 24.
    Put(5000, 99, {}, 0);
    const uint32_t end = Put(24, 7, NumberedFrame(7));
    header().readUser = 5000;
    header().readDriver = kDriverBase + 5000;
    header().pending = 1;
    session_->dataEvent->Signal();
    Start();
    ASSERT_TRUE(collector_.WaitFor(1));
    EXPECT_EQ(Sequences(), std::vector<uint32_t>{7});
    EXPECT_EQ(collector_.frames()[0].bytes, NumberedFrame(7));
    EXPECT_EQ(header().readUser, end);
    EXPECT_EQ(header().readDriver, kDriverBase + end);
}

TEST_F(PktlinkReaderTest, StopWithRecordsPendingMakesNoFurtherCallback) {
    uint32_t at = 24;
    std::vector<uint32_t> ends;
    for (uint32_t s = 1; s <= 3; ++s) ends.push_back(at = Put(at, s, NumberedFrame(s)));
    header().pending = 3;
    Gate inCallback, release;
    collector_.beforeStore = [&](const auto &) {
        inCallback.Open();
        release.Wait();
    };
    session_->dataEvent->Signal();
    Start();
    ASSERT_TRUE(inCallback.Wait());
    session_->stop = 1;
    release.Open();
    ASSERT_TRUE(thread_.WaitForEnd(5000));
    EXPECT_EQ(Sequences(), std::vector<uint32_t>{1});
    // Record 2 was taken when stop was seen, and dropped; record 3 stays.
    EXPECT_EQ(header().pending, 1u);
    EXPECT_EQ(header().readUser, ends[1]);
}

TEST_F(PktlinkReaderTest, AnOverlongRecordIsSkippedWithoutACallback) {
    const uint32_t afterLong = Put(24, 1, Bytes(1600, 0xAB));
    Put(afterLong, 2, NumberedFrame(2));
    header().pending = 2;
    session_->dataEvent->Signal();
    Start();
    ASSERT_TRUE(collector_.WaitFor(1));
    EXPECT_EQ(Sequences(), std::vector<uint32_t>{2});
}

TEST_F(PktlinkReaderTest, RecordsArrivingLaterWakeTheReaderThroughTheEvent) {
    Start();
    uint32_t at = 24;
    for (uint32_t s = 1; s <= 5; ++s) {
        at = Put(at, s, NumberedFrame(s));
        std::atomic_ref<uint32_t>(header().pending).fetch_add(1);
        session_->dataEvent->Signal();
        ASSERT_TRUE(collector_.WaitFor(s));
    }
    EXPECT_EQ(Sequences(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

int plainCount = 0;
uint32_t plainLastSequence = 0;
int PlainCallback(uint32_t sequence, uint32_t, const uint8_t *, uint32_t) {
    ++plainCount;
    plainLastSequence = sequence;
    return 0;
}

TEST_F(PktlinkReaderTest, TheVariantWithoutContextCallsThePlainCallback) {
    session_->callback = PlainCallback;
    Put(24, 4, NumberedFrame(4));
    header().pending = 1;
    session_->dataEvent->Signal();
    Start(false);
    for (int i = 0; i < 500 && header().pending != 0; ++i) usleep(10000);
    session_->stop = 1;
    session_->dataEvent->Signal();
    ASSERT_TRUE(thread_.WaitForEnd(5000));
    EXPECT_EQ(plainCount, 1);
    EXPECT_EQ(plainLastSequence, 4u);
    EXPECT_EQ(collector_.size(), 0u) << "the context callback is not called";
}

TEST_F(PktlinkReaderTest, AServiceThatHangsUpEndsTheThreadAfterItsRecords) {
    Put(24, 1, NumberedFrame(1));
    header().pending = 1;
    Start();
    ASSERT_TRUE(collector_.WaitFor(1));
    serviceEnd_.reset();
    EXPECT_TRUE(thread_.WaitForEnd(5000)) << "the thread ends without stop being set";
    EXPECT_EQ(session_->stop.load(), 0);
    EXPECT_EQ(session_->endReason.load(), static_cast<uint32_t>(ECONNRESET)) << "and says why";
}

TEST_F(PktlinkReaderTest, ADamagedRingEndsTheThread) {
    header().readUser = 70000; // past the end of the ring
    header().pending = 1;
    Start();
    EXPECT_TRUE(thread_.WaitForEnd(5000));
    EXPECT_EQ(collector_.size(), 0u);
    EXPECT_EQ(session_->endReason.load(), static_cast<uint32_t>(EBADMSG));
}

TEST_F(PktlinkReaderTest, AFailedBindReleasesTheWaitingThreadWithoutItsRing) {
    session_->region = sniffer::MappedRegion(); // a failed bind has no ring
    ASSERT_TRUE(thread_.Start([s = session_] { ReaderThreadEx(s); }));
    session_->stop = 1;
    session_->startEvent.Signal();
    EXPECT_TRUE(thread_.WaitForEnd(5000));
    EXPECT_EQ(session_->endReason.load(), 0u) << "a thread that was stopped did not end by itself";
}

} // namespace
} // namespace pktlink
