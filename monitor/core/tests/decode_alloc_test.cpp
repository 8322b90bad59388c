// decode_alloc_test.cpp - walking frames through the chain allocates nothing:
// every global allocation is counted while frames are decoded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "chain_fixture.h"

static std::atomic<long> allocations{0};

void *operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

struct CountingSink : qmx::RowSink {
    qmx::RowHandle InsertRow(qmx::RowHandle, const char *, int, int32_t) override { return ++rows; }
    qmx::RowHandle rows = 0;
};

TEST(DecodeFrame, AllocatesNothingPerFrame) {
    const std::string dir = QMX_TEST_PLUGIN_DIR;
    qmx::testing::DecoderChain chain({dir + "/tp_link.so", dir + "/tp_net.so", dir + "/tp_app.so"});
    const auto frame = qmx::testing::Hex("00 01 07 00 78 79 7a");
    CountingSink sink;
    long before = allocations.load();
    for (uint32_t i = 0; i < 10000; ++i) {
        chain.table().DecodeFrame(sink, {}, i, i, frame.data(), static_cast<int32_t>(frame.size()),
                                  static_cast<int32_t>(i));
        int32_t offset, length;
        chain.table().FirstShownLayer({}, frame.data(), static_cast<int32_t>(frame.size()), &offset, &length);
    }
    long after = allocations.load();
    EXPECT_EQ(sink.rows, 10000u * 12u);
    EXPECT_EQ(after - before, 0) << "allocations while decoding 10000 frames";
}

} // namespace
