// http_test.cpp - the HTTP decoder: the printable first line or
// "<binary data>" in the summary, text lines and one binary line in the
// details, the limits, short frames, and the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using namespace std::string_literals;

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    PluginInstance plugin{QPDHTTP_PATH};
};

// A request with two header lines and a body of bytes that are not text.
const std::string kRequest = "POST /upload HTTP/1.0\r\nHost: a\r\nContent-Length: 6\r\n\r\n";
const std::string kBinaryBody = "\x00\x01\x02\x80\xff\xfe"s;

TEST_F(HttpTest, RegistersPort80) {
    ExpectRegistrations(plugin, {{"HTTP - HyperText Transfer Protocol", {0x00, 0x50}, "TCP Port", 20, "HTTP"}});
}

TEST_F(HttpTest, Summaries) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "HTTP  <null>"},
        {"GET / HTTP/1.0\r\nHost: a\r\n", "HTTP  GET / HTTP/1.0"},
        {"HTTP/1.0 200 OK\nServer: x\n", "HTTP  HTTP/1.0 200 OK"},
        {"\x00\x01\x02" "ab"s, "HTTP  <binary data>"}, // 3 dropped, 2 kept
        {"a\x00"s, "HTTP  a"},                          // as many dropped as kept: still text
        {"a\tb\x7f" "c\r"s, "HTTP  abc"},                // the summary keeps no tab
        {kBinaryBody, "HTTP  <binary data>"},
        {std::string(300, 'h'), "HTTP  " + std::string(249, 'h')},
        // Only the first 249 bytes count: 249 kept, the dropped ones behind them are not seen.
        {std::string(249, 'h') + std::string(300, '\x01'), "HTTP  " + std::string(249, 'h')},
    };
    for (const auto &[payload, summary] : cases) ExpectPayloadSummary(plugin.summary("HTTP"), payload, summary);
}

struct DetailsCase {
    std::string payload;
    std::vector<Line> lines; // offsets from the payload's start
};

TEST_F(HttpTest, DetailLines) {
    std::vector<Line> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(Line{4 * i, 4, "X:y"});
    const DetailsCase cases[] = {
        {kRequest + kBinaryBody,
         {{0, 23, "POST /upload HTTP/1.0"},
          {23, 9, "Host: a"},
          {32, 21, "Content-Length: 6"},
          {53, 6, "<binary data>"}}},
        {"GET / HTTP/1.0\r\n", {}}, // one line: the summary shows it
        {"Host:\ta\nX: \x01y\r\n"s, {{0, 8, "Host: a"}, {8, 7, "X: y"}}},
        // After a binary line no further line is made.
        {"a\r\n\x01\x02\x03\r\nb\r\n"s, {{0, 3, "a"}, {3, 8, "<binary data>"}}},
        {std::string(300, 'x'), {{0, 255, std::string(255, 'x')}, {255, 45, std::string(45, 'x')}}},
        {Repeat("X:y\n", 25), twenty},
    };
    for (const DetailsCase &c : cases) ExpectDetailLines(plugin.details("HTTP"), c.payload, c.lines);
}

TEST_F(HttpTest, EmptyPayloadAndSmallCapacity) {
    ExpectNeedAndEmpty(plugin.details("HTTP"), kRequest, 20, PARSE_REJECTED);
}

TEST_F(HttpTest, EveryPrefixStaysInsideTheFrame) {
    for (const std::string &payload : {kRequest + kBinaryBody, "HTTP/1.0 200 OK\n\n"s, "\r\n\r\n\x01"s})
        ExpectSafeOnEveryPrefix(plugin.summary("HTTP"), plugin.details("HTTP"), Behind(payload), kPayloadOffset, 20);
}

TEST(HttpChainTest, RequestWithBinaryBody) {
    DecoderChain chain(TransportChainWith({"qpdhttp"}));
    auto http = FindLayer(DecodeEveryPrefix(chain, TcpFrame(1025, 80, kRequest + kBinaryBody)), "HTTP");
    ASSERT_TRUE(http);
    EXPECT_EQ(http->summary.text, "HTTP  POST /upload HTTP/1.0");
    EXPECT_EQ(http->detailTexts(),
              (std::vector<std::string>{"POST /upload HTTP/1.0", "Host: a", "Content-Length: 6", "<binary data>"}));
    ASSERT_EQ(http->details.size(), 4u);
    EXPECT_EQ(qmx::PackedOffset(http->details[3].itemData), kTcpPayloadAt + static_cast<int32_t>(kRequest.size()));
    EXPECT_EQ(qmx::PackedLength(http->details[3].itemData), static_cast<int32_t>(kBinaryBody.size()));
    auto body = FindLayer(chain.Decode(TcpFrame(80, 1025, kBinaryBody)), "HTTP");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->summary.text, "HTTP  <binary data>");
}

} // namespace
