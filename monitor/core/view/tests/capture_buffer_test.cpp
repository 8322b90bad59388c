// capture_buffer_test.cpp - the capture ring: slots, wrap-around, modes,
// long frames, keys, and a ring that cannot be allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture_buffer.h"
#include "fake_window.h"

// A ring far too large must come back as a failed allocation, not abort.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using qmx::BUFFER_DELIVER;
using qmx::BUFFER_OFF;
using qmx::BUFFER_STORE;
using qmx::CaptureBuffer;

// A frame whose bytes say which frame it is.
std::vector<uint8_t> Frame(uint32_t number, size_t length = 60) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(number + i);
    return bytes;
}

int Store(CaptureBuffer &buffer, uint32_t number, size_t length = 60) {
    auto bytes = Frame(number, length);
    return CaptureBuffer::StoreFrame(&buffer, number, number * 10, bytes.data(), static_cast<uint32_t>(length));
}

struct Handled {
    int calls = 0;
    int32_t lastIndex = -2;
};
void Count(void *context, uint32_t, uint32_t, const uint8_t *, uint32_t, int32_t index) {
    auto *handled = static_cast<Handled *>(context);
    ++handled->calls;
    handled->lastIndex = index;
}

TEST(CaptureBuffer, ThousandAndFirstFrameOverwritesSlotZero) {
    CaptureBuffer buffer;
    ASSERT_EQ(buffer.AllocateBuffer(1000, nullptr), 0);
    buffer.SetMode(BUFFER_STORE);
    for (uint32_t n = 1; n <= 1000; ++n) ASSERT_EQ(Store(buffer, n), static_cast<int>(n - 1));
    EXPECT_EQ(Store(buffer, 1001), 1000);

    uint8_t data[1514];
    uint32_t sequence = 0, timestamp = 0, length = sizeof data;
    ASSERT_EQ(buffer.ReadFrame(0, &sequence, &timestamp, data, &length), 1);
    EXPECT_EQ(sequence, 1001u);
    EXPECT_EQ(timestamp, 10010u);
    EXPECT_EQ(length, 60u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 60), Frame(1001));

    length = sizeof data;
    EXPECT_EQ(buffer.ReadFrame(1001, &sequence, &timestamp, data, &length), 0);
    Store(buffer, 1002);
    length = sizeof data;
    ASSERT_EQ(buffer.ReadFrame(1001, &sequence, &timestamp, data, &length), 1);
    EXPECT_EQ(sequence, 1002u);
    // Slot 1 now holds frame 1002 as well: an old key yields its slot's frame.
    length = sizeof data;
    ASSERT_EQ(buffer.ReadFrame(1, &sequence, &timestamp, data, &length), 1);
    EXPECT_EQ(sequence, 1002u);
    EXPECT_EQ(buffer.ReadFrame(-1, &sequence, &timestamp, data, &length), 0);
}

TEST(CaptureBuffer, ModesDecideWhatAFrameDoes) {
    CaptureBuffer buffer;
    ASSERT_EQ(buffer.AllocateBuffer(10, nullptr), 0);
    Handled handled;
    buffer.SetHandler(Count, &handled);

    // Off: dropped, count unchanged, no handler.
    EXPECT_EQ(Store(buffer, 1), -1);
    EXPECT_EQ(buffer.count(), 0u);
    EXPECT_EQ(handled.calls, 0);

    buffer.SetMode(BUFFER_STORE);
    EXPECT_EQ(Store(buffer, 2), 0);
    EXPECT_EQ(handled.lastIndex, 0);
    EXPECT_EQ(buffer.count(), 1u);

    // Deliver: the handler sees the frame, nothing is stored.
    buffer.SetMode(BUFFER_DELIVER);
    Store(buffer, 3);
    EXPECT_EQ(handled.calls, 2);
    EXPECT_EQ(buffer.count(), 1u);

    buffer.SetMode(BUFFER_OFF);
    EXPECT_EQ(Store(buffer, 4), -1);
    EXPECT_EQ(handled.calls, 2);
}

TEST(CaptureBuffer, ZeroSlotsDropEveryFrame) {
    CaptureBuffer buffer;
    ASSERT_EQ(buffer.AllocateBuffer(0, nullptr), 0);
    Handled handled;
    buffer.SetHandler(Count, &handled);
    for (auto mode : {BUFFER_STORE, BUFFER_DELIVER}) {
        buffer.SetMode(mode);
        EXPECT_EQ(Store(buffer, 1), -1);
    }
    EXPECT_EQ(handled.calls, 0);
    uint32_t sequence, timestamp, length = 10;
    EXPECT_EQ(buffer.ReadFrame(0, &sequence, &timestamp, nullptr, &length), 0);
}

TEST(CaptureBuffer, LongFrameKeepsItsLengthAndFirst1514Bytes) {
    CaptureBuffer buffer;
    ASSERT_EQ(buffer.AllocateBuffer(4, nullptr), 0);
    buffer.SetMode(BUFFER_STORE);
    Store(buffer, 7, 1600);
    std::vector<uint8_t> data(1600, 0xEE);
    uint32_t sequence, timestamp, length = 1600;
    ASSERT_EQ(buffer.ReadFrame(0, &sequence, &timestamp, data.data(), &length), 1);
    EXPECT_EQ(length, 1514u);
    auto expected = Frame(7, 1600);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1514, expected.begin()));
    EXPECT_EQ(data[1514], 0xEE);

    // The caller's size bounds the copy.
    length = 20;
    ASSERT_EQ(buffer.ReadFrame(0, &sequence, &timestamp, data.data(), &length), 1);
    EXPECT_EQ(length, 20u);
}

TEST(CaptureBuffer, FailedAllocationBeepsShowsTheMessageAndDropsFrames) {
    qmx::testing::FakeWindow window;
    CaptureBuffer buffer;
    EXPECT_EQ(buffer.AllocateBuffer(0xFFFFFFFFu, &window), -1);
    EXPECT_EQ(window.beeps, 1);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].first, "Packet buffer allocation failed \n(-1 packets requested)");
    EXPECT_EQ(window.boxes[0].second, "QMX");
    EXPECT_EQ(buffer.capacity(), 0u);
    buffer.SetMode(BUFFER_STORE);
    EXPECT_EQ(Store(buffer, 1), -1);
}

TEST(CaptureBuffer, StartsWithAHundredZeroFilledSlots) {
    CaptureBuffer buffer;
    EXPECT_EQ(buffer.capacity(), 100u);
    buffer.SetMode(BUFFER_STORE);
    Store(buffer, 1, 10);
    uint8_t data[1514];
    uint32_t sequence, timestamp, length = sizeof data;
    ASSERT_EQ(buffer.ReadFrame(0, &sequence, &timestamp, data, &length), 1);
    EXPECT_EQ(length, 10u);
}

} // namespace
