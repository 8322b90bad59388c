// send_echo_test.cpp - what one echo request sends and the line its answer
// gives, against the scripted ICMP layer.
#include <gtest/gtest.h>

#include <string>

#include "fake_icmp.h"
#include "ping.h"

namespace pingwerk {
namespace {

using testing::FakeIcmp;
using testing::ScriptedAnswer;

constexpr uint32_t kHostB = 0x0200C80Au; // 10.200.0.2

struct SizeCase {
    int bufferSize;
    size_t sent;
};

class BufferSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BufferSizes, SendAtLeastTwentyBytesOfFiftyHex) {
    FakeIcmp icmp;
    icmp.Script({ScriptedAnswer{1, IP_SUCCESS, 3}});
    OutputPane pane;
    SendEcho(icmp.api(), nullptr, pane, kHostB, GetParam().bufferSize, 32, 1000);
    const auto sent = icmp.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const auto &request = sent[0];
    EXPECT_EQ(request.data, std::vector<uint8_t>(GetParam().sent, 0x50));
    EXPECT_EQ(request.replySize, GetParam().sent + 28);
    EXPECT_EQ(pane.Text(), "Reply from 10.200.0.2  3 ms\r\n");
}

// 0 stands for a field that is empty or not a number.
INSTANTIATE_TEST_SUITE_P(Sizes, BufferSizes,
                         ::testing::Values(SizeCase{0, 20}, SizeCase{5, 20}, SizeCase{20, 20}, SizeCase{21, 21},
                                           SizeCase{1472, 1472}, SizeCase{-7, 20}));

struct LineCase {
    ScriptedAnswer answer;
    const char *line;
};

class AnswerLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(AnswerLines, GiveTheirText) {
    FakeIcmp icmp;
    icmp.Script({GetParam().answer});
    OutputPane pane;
    SendEcho(icmp.api(), nullptr, pane, kHostB, 32, 32, 1000);
    EXPECT_EQ(pane.Text(), std::string(GetParam().line) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerLines,
    ::testing::Values(LineCase{ScriptedAnswer{1, IP_SUCCESS, 0}, "Reply from 10.200.0.2  0 ms"},
                      LineCase{ScriptedAnswer{1, IP_SUCCESS, 12, 0, true},
                               "Reply from 10.200.0.2  12 ms: invalid buffer data"},
                      LineCase{ScriptedAnswer{1, IP_TTL_EXPIRED_TRANSIT, 2, 0x0100C80Au}, "TTL expired in transit"},
                      LineCase{ScriptedAnswer{1, IP_DEST_HOST_UNREACHABLE, 2}, "Destination host unreachable"},
                      LineCase{ScriptedAnswer{0, IP_REQ_TIMED_OUT, 1000}, "Request timed out"},
                      LineCase{ScriptedAnswer{0, IP_DEST_NET_UNREACHABLE, 0}, "Destination net unreachable"},
                      LineCase{ScriptedAnswer{0, 11020, 0}, "Unknown error"}));

TEST(SendEcho, ReturnsTheRoundTripTimeAndTellsAGoodReply) {
    FakeIcmp icmp;
    icmp.Script({ScriptedAnswer{1, IP_SUCCESS, 42}, ScriptedAnswer{1, IP_SUCCESS, 7, 0, true}});
    OutputPane pane;
    bool replied = false;
    EXPECT_EQ(SendEcho(icmp.api(), nullptr, pane, kHostB, 20, 32, 1000, &replied), 42u);
    EXPECT_TRUE(replied);
    EXPECT_EQ(SendEcho(icmp.api(), nullptr, pane, kHostB, 20, 32, 1000, &replied), 7u);
    EXPECT_FALSE(replied);
}

TEST(SendEcho, SendsOnlyTheLowEightBitsOfTheTtl) {
    FakeIcmp icmp;
    OutputPane pane;
    SendEcho(icmp.api(), nullptr, pane, kHostB, 20, 0x101, 1000);
    ASSERT_EQ(icmp.Sent().size(), 1u);
    EXPECT_EQ(icmp.Sent()[0].ttl, 1);
}

TEST(SendEcho, RefusesMoreDataThanOneRequestCarriesWithoutAllocating) {
    FakeIcmp icmp;
    OutputPane pane;
    EXPECT_EQ(SendEcho(icmp.api(), nullptr, pane, kHostB, 2000000000, 32, 1000), 0u);
    EXPECT_TRUE(icmp.Sent().empty());
    EXPECT_EQ(pane.Text(), "Message too long\r\n");
}

} // namespace
} // namespace pingwerk
