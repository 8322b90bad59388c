// pop_test.cpp - the POP decoder: the first-line summary with unprintable
// bytes as ".", detail lines that each cover the whole payload, the limits,
// short frames, and the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using namespace std::string_literals;

class PopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    PluginInstance plugin{QPDPOP_PATH};
};

TEST_F(PopTest, RegistersPort110) {
    ExpectRegistrations(plugin, {{"POP - Post Office Protocol", {0x00, 0x6E}, "TCP Port", 20, "POP"}});
}

TEST_F(PopTest, Summaries) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "POP"},
        {"\r\n.\r\n", "POP  <CRLF>.<CRLF>"},
        {"+OK POP3 server ready\r\n", "POP  +OK POP3 server ready"},
        {"a\x01\x7f\xff" "b\tc\n\x00" "d\r"s, "POP  a...b.c..d"},
        {" ~\x1f\x20\r"s, "POP   ~. "},
        {std::string(300, 'p'), "POP  " + std::string(250, 'p')},
    };
    for (const auto &[payload, summary] : cases) ExpectPayloadSummary(plugin.summary("POP"), payload, summary);
}

struct DetailsCase {
    std::string payload;
    std::vector<std::string> lines;
};

TEST_F(PopTest, DetailLinesCoverThePayload) {
    const DetailsCase cases[] = {
        {"+OK 2 messages (320 octets)\r\n1 120\r\n", {"+OK 2 messages (320 octets)", "1 120"}},
        {"USER alice\r\n", {}}, // one line: the summary shows it
        {"a\x01" "b\r\nc\td\n\r\ne"s, {"a.b", "c.d.", "e"}}, // a line feed before the CR is kept
        {std::string(300, 'x'), {std::string(255, 'x'), std::string(45, 'x')}},
        {Repeat("1 120\r\n", 25), std::vector<std::string>(20, "1 120")},
    };
    for (const DetailsCase &c : cases) {
        std::vector<Line> expected;
        for (const std::string &text : c.lines) expected.push_back(Line{0, static_cast<int32_t>(c.payload.size()), text});
        ExpectDetailLines(plugin.details("POP"), c.payload, expected);
    }
}

TEST_F(PopTest, EmptyPayloadAndSmallCapacity) {
    ExpectNeedAndEmpty(plugin.details("POP"), "a\r\nb\r\n", 20, PARSE_REJECTED);
}

// The line-end skip must stop at the payload's end, line feeds too.
TEST_F(PopTest, EveryPrefixStaysInsideTheFrame) {
    for (const std::string &payload : {"+OK\r\n1 120\r\n.\r\n"s, "\r\n.\r\n"s, "a\n\n\n\n"s, "\x01\x02\r\n\r\n"s})
        ExpectSafeOnEveryPrefix(plugin.summary("POP"), plugin.details("POP"), Behind(payload), kPayloadOffset, 20);
}

TEST(PopChainTest, TwoLineReply) {
    DecoderChain chain(TransportChainWith({"qpdpop"}));
    const std::string reply = "+OK 1 message\r\n1 120\r\n";
    auto pop = FindLayer(DecodeEveryPrefix(chain, TcpFrame(110, 1025, reply)), "POP");
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->summary.text, "POP  +OK 1 message");
    EXPECT_EQ(pop->detailTexts(), (std::vector<std::string>{"+OK 1 message", "1 120"}));
    for (const Row &row : pop->details) {
        EXPECT_EQ(qmx::PackedOffset(row.itemData), kTcpPayloadAt);
        EXPECT_EQ(qmx::PackedLength(row.itemData), static_cast<int32_t>(reply.size()));
    }
}

} // namespace
