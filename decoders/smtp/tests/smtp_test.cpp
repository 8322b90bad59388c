// smtp_test.cpp - the SMTP decoder: the first-line summary and its special
// forms, detail lines that cover their own bytes and line ends, the 255 and
// 20 limits, short frames, and the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using namespace std::string_literals;

class SmtpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    PluginInstance plugin{QPDSMTP_PATH};
};

TEST_F(SmtpTest, RegistersPort25) {
    ExpectRegistrations(plugin, {{"SMTP - Simple Mail Transfer Protocol", {0x00, 0x19}, "TCP Port", 20, "SMTP"}});
}

TEST_F(SmtpTest, Summaries) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "SMTP"},
        {"\r\n.\r\n", "SMTP  <CRLF>.<CRLF>"},
        {"\r\n.\r\nQUIT\r\n", "SMTP  <CRLF>.<CRLF>"},
        {"MAIL FROM:<a@example.org>\r\n", "SMTP  MAIL FROM:<a@example.org>"},
        {"250 OK\r\n250 more\r\n", "SMTP  250 OK"},
        {"\r\n.\r", "SMTP  "},
        {"x\ty\x01\n\x80z\r"s, "SMTP  x\ty\x01\n\x80z"s},
        {std::string(300, 'm'), "SMTP  " + std::string(249, 'm')},
    };
    for (const auto &[payload, summary] : cases) ExpectPayloadSummary(plugin.summary("SMTP"), payload, summary);
}

struct DetailsCase {
    std::string payload;
    std::vector<Line> lines; // offsets from the payload's start
};

TEST_F(SmtpTest, DetailLinesCoverTheirOwnBytes) {
    std::vector<Line> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(Line{3 * i, 3, "h"});
    const DetailsCase cases[] = {
        {"HELO client.example.org\r\n", {}}, // one line: the summary shows it
        {"From: a\r\nTo: b\r\nSubject: c\r\n", {{0, 9, "From: a"}, {9, 7, "To: b"}, {16, 12, "Subject: c"}}},
        {"a\r\r\n\nb", {{0, 5, "a"}, {5, 1, "b"}}},
        {"x\ny\r\nz", {{0, 5, "x\ny"}, {5, 1, "z"}}}, // a line feed alone ends no line
        {std::string(300, 'x'), {{0, 255, std::string(255, 'x')}, {255, 45, std::string(45, 'x')}}},
        {Repeat("h\r\n", 25), twenty},
    };
    for (const DetailsCase &c : cases) ExpectDetailLines(plugin.details("SMTP"), c.payload, c.lines);
}

TEST_F(SmtpTest, EmptyPayloadAndSmallCapacity) {
    ExpectNeedAndEmpty(plugin.details("SMTP"), "a\r\nb\r\n", 20, PARSE_REJECTED);
}

TEST_F(SmtpTest, EveryPrefixStaysInsideTheFrame) {
    for (const std::string &payload : {"From: a\r\nTo: b\r\n\r\nbody\r\n.\r\n"s, "\r\n.\r\n"s, "DATA\r\r\r"s})
        ExpectSafeOnEveryPrefix(plugin.summary("SMTP"), plugin.details("SMTP"), Behind(payload), kPayloadOffset, 20);
}

TEST(SmtpChainTest, HeaderLines) {
    DecoderChain chain(TransportChainWith({"qpdsmtp"}));
    auto smtp = FindLayer(DecodeEveryPrefix(chain, TcpFrame(1025, 25, "From: a\r\nTo: b\r\nSubject: c\r\n")), "SMTP");
    ASSERT_TRUE(smtp);
    EXPECT_EQ(smtp->summary.text, "SMTP  From: a");
    EXPECT_EQ(smtp->detailTexts(), (std::vector<std::string>{"From: a", "To: b", "Subject: c"}));
    ASSERT_EQ(smtp->details.size(), 3u);
    EXPECT_EQ(qmx::PackedOffset(smtp->details[1].itemData), kTcpPayloadAt + 9);
    EXPECT_EQ(qmx::PackedLength(smtp->details[1].itemData), 7);
    auto reply = FindLayer(chain.Decode(TcpFrame(25, 1025, "250 OK\r\n")), "SMTP");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->summary.text, "SMTP  250 OK");
    EXPECT_TRUE(reply->details.empty());
}

} // namespace
