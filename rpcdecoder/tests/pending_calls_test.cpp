// pending_calls_test.cpp - the bound on the calls waiting for a reply: a
// capture of a million unanswered calls keeps only the newest 4096.
#include <gtest/gtest.h>

#include "plugin.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;

namespace {

TEST(QpdrpcPendingCalls, MillionUnansweredCallsStayBounded) {
    constexpr uint32_t kCalls = 1000000;
    constexpr uint32_t kBound = 4096;
    constexpr uint32_t kBase = 0x80000000u;
    QmxParseSummaryFn rpcSummary = Plugin().summary("RPC");
    std::vector<uint8_t> frame = Frame(CallHeader(0, 100003, 2, 1).bytes());
    auto length = static_cast<int32_t>(frame.size());
    SummaryResult result;
    for (uint32_t i = 0; i < kCalls; ++i) {
        uint32_t xid = kBase + i;
        frame[42] = static_cast<uint8_t>(xid >> 24);
        frame[43] = static_cast<uint8_t>(xid >> 16);
        frame[44] = static_cast<uint8_t>(xid >> 8);
        frame[45] = static_cast<uint8_t>(xid);
        ASSERT_EQ(rpcSummary(frame.data(), length, 42, &result), PARSE_OK);
    }
    EXPECT_EQ(PendingCount(), kBound);

    // The oldest calls were dropped; the newest 4096 still find their reply.
    auto reply = [&](uint32_t xid) { return Decode("RPC", Frame(AcceptedReply(xid).bytes()), 42).summaryStatus; };
    EXPECT_EQ(reply(kBase), PARSE_REJECTED);
    EXPECT_EQ(reply(kBase + kCalls - kBound - 1), PARSE_REJECTED);
    EXPECT_EQ(reply(kBase + kCalls - kBound), PARSE_OK);
    EXPECT_EQ(reply(kBase + kCalls - 1), PARSE_OK);
    EXPECT_EQ(PendingCount(), kBound - 2);

    // Freed places are used again before anything more is dropped.
    uint32_t xid = 0x7777;
    Decode("RPC", Frame(CallHeader(xid, 100003, 2, 1).bytes()), 42);
    Decode("RPC", Frame(CallHeader(xid + 1, 100003, 2, 1).bytes()), 42);
    EXPECT_EQ(PendingCount(), kBound);
    EXPECT_EQ(reply(kBase + kCalls - kBound + 1), PARSE_OK);
    Decode("RPC", Frame(CallHeader(xid + 2, 100003, 2, 1).bytes()), 42);
    Decode("RPC", Frame(CallHeader(xid + 3, 100003, 2, 1).bytes()), 42);
    EXPECT_EQ(reply(kBase + kCalls - kBound + 2), PARSE_REJECTED);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(reply(xid + i), PARSE_OK);
}

} // namespace
