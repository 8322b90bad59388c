// ring_test.cpp - the frame ring as both sides use it: the service's
// RingWriter appending (with the wrap marker and the drop rule) and the
// library's TakeRecord taking, on one region as they share it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ring_reader.h"
#include "ring_writer.h"

namespace sniffer {
namespace {

using pktlink::kNonePending;
using pktlink::kRecordTaken;
using pktlink::kRingDamaged;
using pktlink::RecordBuffer;
using pktlink::TakeRecord;

constexpr uint32_t kBase = 0x10000000;

// A region of `size` bytes aligned for the header's words.
struct Region {
    explicit Region(size_t size) : words((size + 3) / 4), bytes(reinterpret_cast<uint8_t *>(words.data()), size) {}
    std::vector<uint32_t> words;
    std::span<uint8_t> bytes;
    RingHeader &header() { return *reinterpret_cast<RingHeader *>(bytes.data()); }
};

std::vector<uint8_t> Frame(size_t length, uint8_t seed) {
    std::vector<uint8_t> f(length);
    for (size_t i = 0; i < length; ++i) f[i] = static_cast<uint8_t>(seed + i * 7);
    return f;
}

struct Taken {
    uint32_t sequence;
    uint32_t timestamp;
    std::vector<uint8_t> data;
};

// Takes one record; fails the test when none is taken.
Taken TakeOne(std::span<uint8_t> ring) {
    RecordBuffer buffer{};
    uint32_t size = 0;
    EXPECT_EQ(TakeRecord(ring, buffer, &size), kRecordTaken);
    RingRecordHeader h;
    std::memcpy(&h, buffer.data(), sizeof h);
    EXPECT_EQ(size, kRecordHeaderSize + h.length);
    return {h.sequence, h.timestamp, {buffer.data() + kRecordHeaderSize, buffer.data() + size}};
}

TEST(SnifferRingTest, LaysOutAnEmptyRingInBothSpaces) {
    Region r(4096);
    RingWriter writer(r.bytes, kBase);
    EXPECT_EQ(r.header().pending, 0u);
    EXPECT_EQ(r.header().readDriver, kBase + 24);
    EXPECT_EQ(r.header().writeDriver, kBase + 24);
    EXPECT_EQ(r.header().readUser, 24u);
    EXPECT_EQ(r.header().baseDriver, kBase);
    EXPECT_EQ(r.header().baseUser, 0u);
    RecordBuffer buffer{};
    uint32_t size = 0;
    EXPECT_EQ(TakeRecord(r.bytes, buffer, &size), kNonePending);
}

TEST(SnifferRingTest, RecordsComeOutInOrderWithTheirFields) {
    Region r(4096);
    RingWriter writer(r.bytes, kBase);
    const auto a = Frame(60, 1), b = Frame(1514, 2), c = Frame(1, 3);
    ASSERT_TRUE(writer.Append(1, 1000, a));
    ASSERT_TRUE(writer.Append(2, 1001, b));
    ASSERT_TRUE(writer.Append(3, 1002, b));
    EXPECT_FALSE(writer.Append(4, 1003, b)) << "a third full frame does not fit in 4096 bytes";
    ASSERT_TRUE(writer.Append(5, 1004, c)) << "a small one still does";
    EXPECT_EQ(r.header().pending, 4u);
    const std::pair<uint32_t, const std::vector<uint8_t> *> expected[] = {{1, &a}, {2, &b}, {3, &b}, {5, &c}};
    for (const auto &[sequence, data] : expected) {
        Taken t = TakeOne(r.bytes);
        EXPECT_EQ(t.sequence, sequence);
        EXPECT_EQ(t.timestamp, 999 + sequence);
        EXPECT_EQ(t.data, *data);
    }
    EXPECT_EQ(r.header().pending, 0u);
    // Both read positions moved in step, each in its own space.
    EXPECT_EQ(r.header().readDriver - kBase, r.header().readUser);
    EXPECT_EQ(r.header().readDriver, r.header().writeDriver);
}

TEST(SnifferRingTest, WrapsWithAMarkerAndNeverReachesTheReadPosition) {
    // Records of 1020 bytes start at 24, 1044 and 2064; a fourth at 3084
    // would end at 4104, past 4076, the last end that leaves room for a
    // record header before the end of the 4096 bytes.
    Region r(4096);
    RingWriter writer(r.bytes, kBase);
    const auto f = Frame(1000, 9);
    for (uint32_t s = 1; s <= 3; ++s) ASSERT_TRUE(writer.Append(s, s, f));
    EXPECT_FALSE(writer.Append(4, 4, f)) << "wrapping would overwrite the unread record at 24";
    EXPECT_EQ(TakeOne(r.bytes).sequence, 1u);
    // Read position 1044: a record at 24 would end exactly on it, and a
    // full ring would then look empty.
    EXPECT_FALSE(writer.Append(4, 4, f));
    EXPECT_EQ(TakeOne(r.bytes).sequence, 2u);
    ASSERT_TRUE(writer.Append(4, 4, f)) << "read position 2064: the record fits at the first position";
    uint32_t marker = 1;
    std::memcpy(&marker, r.bytes.data() + 3084 + 16, sizeof marker);
    EXPECT_EQ(marker, kWrapMarker) << "the length field at the old write position";
    EXPECT_EQ(r.header().writeDriver, kBase + 24 + 1020);
    EXPECT_EQ(r.header().pending, 2u);
    EXPECT_EQ(TakeOne(r.bytes).sequence, 3u);
    // The oldest record is now the wrap marker: the next one delivered is
    // the one at the first record position.
    EXPECT_EQ(r.header().readUser, 3084u);
    Taken t = TakeOne(r.bytes);
    EXPECT_EQ(t.sequence, 4u);
    EXPECT_EQ(t.data, f);
    EXPECT_EQ(r.header().readUser, 24u + 1020u);
    EXPECT_EQ(r.header().readDriver, kBase + 24 + 1020);
    EXPECT_EQ(r.header().pending, 0u);
}

TEST(SnifferRingTest, RefusesFramesARecordCannotCarry) {
    Region r(4096);
    RingWriter writer(r.bytes, kBase);
    EXPECT_FALSE(writer.Append(1, 0, {})) << "an empty record would read as the wrap marker";
    EXPECT_FALSE(writer.Append(1, 0, Frame(kMaxFrameBytes + 1, 0)));
    EXPECT_FALSE(writer.HasRoom(0));
    EXPECT_TRUE(writer.HasRoom(kMaxFrameBytes));
    EXPECT_EQ(r.header().pending, 0u);
}

TEST(SnifferRingTest, WriterDropsWhenTheReadPositionIsNotInTheRing) {
    Region r(4096);
    RingWriter writer(r.bytes, kBase);
    for (uint32_t bad : {0u, kBase, kBase + 23, kBase + 4096, 24u}) {
        r.header().readDriver = bad;
        EXPECT_FALSE(writer.Append(1, 0, Frame(60, 0))) << std::hex << bad;
    }
}

// A record header written by hand, for rings no writer would make.
void PutRecord(Region &r, uint32_t offset, uint32_t sequence, uint32_t length) {
    RingRecordHeader h{sequence, 0, 7, 0, length};
    std::memcpy(r.bytes.data() + offset, &h, sizeof h);
}

TEST(SnifferRingTest, AnOverlongRecordIsSkippedByItsStoredLength) {
    Region r(8192);
    RingWriter writer(r.bytes, kBase);
    PutRecord(r, 24, 1, 1600);
    PutRecord(r, 24 + 20 + 1600, 2, 60);
    r.header().pending = 2;
    RecordBuffer buffer{};
    uint32_t size = 0;
    ASSERT_EQ(TakeRecord(r.bytes, buffer, &size), kRecordTaken);
    EXPECT_EQ(size, kRecordHeaderSize) << "not copied";
    EXPECT_EQ(r.header().readUser, 24u + 20 + 1600);
    EXPECT_EQ(TakeOne(r.bytes).sequence, 2u);
}

TEST(SnifferRingTest, TakeRecordRefusesPositionsAndLengthsOutsideTheRing) {
    struct Case {
        const char *what;
        uint32_t readUser;
        uint32_t firstLength;
    };
    const Case cases[] = {
        {"read position past the end", 5000, 60},
        {"read position inside the header", 8, 60},
        {"header cut by the end", 4096 - 10, 60},
        {"length past the end", 24, 100000},
        {"wrap marker at the first position", 24, 0},
    };
    for (const Case &c : cases) {
        Region r(4096);
        RingWriter writer(r.bytes, kBase);
        PutRecord(r, 24, 1, c.firstLength);
        r.header().readUser = c.readUser;
        r.header().pending = 1;
        RecordBuffer buffer{};
        uint32_t size = 0;
        EXPECT_EQ(TakeRecord(r.bytes, buffer, &size), kRingDamaged) << c.what;
        EXPECT_EQ(r.header().pending, 1u) << c.what;
    }
}

// A faulty service that changes a record's length word while the library
// takes the record: the length handed on with the copy must be the one the
// library checked, or the reader thread would pass the program more bytes
// than the record buffer holds (1600 here, against 1536).
TEST(SnifferRingTest, TakenRecordCarriesTheLengthThatWasChecked) {
    Region r(4096);
    RingWriter writer(r.bytes, kBase);
    PutRecord(r, 24, 1, 60);
    uint32_t &lengthWord = *reinterpret_cast<uint32_t *>(r.bytes.data() + 24 + kRecordLengthOffset);
    std::atomic<bool> done{false};
    std::thread service([&] {
        for (uint32_t flips = 0; !done.load(std::memory_order_relaxed); ++flips)
            std::atomic_ref<uint32_t>(lengthWord).store(flips % 2 == 0 ? 1600 : 60, std::memory_order_relaxed);
    });
    RecordBuffer buffer{};
    int mismatches = 0;
    int refusals = 0;
    for (int take = 0; take < 200000 && mismatches == 0 && refusals == 0; ++take) {
        r.header().readUser = 24;
        r.header().pending = 1;
        uint32_t size = 0;
        // Both lengths fit the ring, so every take succeeds.
        if (TakeRecord(r.bytes, buffer, &size) != kRecordTaken) {
            ++refusals;
            continue;
        }
        RingRecordHeader h;
        std::memcpy(&h, buffer.data(), sizeof h);
        if (size > kRecordHeaderSize && h.length != size - kRecordHeaderSize) ++mismatches;
    }
    done = true;
    service.join();
    EXPECT_EQ(refusals, 0);
    EXPECT_EQ(mismatches, 0) << "a record copied with a length other than the one checked";
}

// The two sides at once, as in production: a writer thread that appends as
// soon as there is room, a reader that takes as records arrive. Every record
// must come out once, whole and in order, across many wraps.
TEST(SnifferRingTest, WriterAndReaderOnTwoThreadsLoseAndCorruptNothing) {
    Region r(RingWriter::kMinRegionSize + 1000);
    RingWriter writer(r.bytes, kBase);
    constexpr uint32_t kRecords = 200000;
    auto lengthOf = [](uint32_t s) { return 1 + (s * 2654435761u) % kMaxFrameBytes; };
    std::thread producer([&] {
        std::vector<uint8_t> f;
        for (uint32_t s = 1; s <= kRecords; ++s) {
            f = Frame(lengthOf(s), static_cast<uint8_t>(s));
            while (!writer.Append(s, s * 3, f)) std::this_thread::yield();
        }
    });
    uint32_t expected = 1;
    RecordBuffer buffer{};
    bool intact = true;
    while (expected <= kRecords && intact) {
        uint32_t size = 0;
        int result = TakeRecord(r.bytes, buffer, &size);
        if (result == kNonePending) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(result, kRecordTaken);
        RingRecordHeader h;
        std::memcpy(&h, buffer.data(), sizeof h);
        const auto want = Frame(lengthOf(expected), static_cast<uint8_t>(expected));
        intact = h.sequence == expected && h.timestamp == expected * 3 && h.length == want.size() &&
                 std::memcmp(buffer.data() + kRecordHeaderSize, want.data(), want.size()) == 0;
        EXPECT_TRUE(intact) << "record " << expected << " came out as " << h.sequence;
        ++expected;
    }
    producer.join();
    EXPECT_EQ(r.header().pending, 0u);
}

} // namespace
} // namespace sniffer
