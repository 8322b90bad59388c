// ftp_test.cpp - the FTP control and data decoders: registration, summaries,
// the empty details, short frames, and whole segments through the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;

class FtpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    PluginInstance plugin{QPDFTP_PATH};
};

TEST_F(FtpTest, RegistersControlThenData) {
    ExpectRegistrations(plugin, {{"FTP - File Transfer Protocol", {0x00, 0x15}, "TCP Port", 2, "FTP21"},
                                 {"FTP - File Transfer Protocol", {0x00, 0x14}, "TCP Port", 2, "FTP20"}});
}

struct SummaryCase {
    const char *tag;
    std::string payload;
    std::string summary;
};

TEST_F(FtpTest, Summaries) {
    const SummaryCase cases[] = {
        {"FTP21", "RETR x\r\n", "FTP  RETR x"},
        {"FTP21", "A", "FTP  A"},
        {"FTP21", "", "FTP  empty command"},
        {"FTP21", "220 ready\r\n230 more\r\n", "FTP  220 ready"},
        {"FTP21", "\r\nUSER x", "FTP  "},
        {"FTP21", std::string("a\tb\x01\xff\n", 6) + "c\r", std::string("FTP  a\tb\x01\xff\nc", 12)},
        {"FTP21", std::string(300, 'x'), "FTP  " + std::string(250, 'x')},
        {"FTP20", "", "FTP  <null>"},
        {"FTP20", std::string("\x00\x01\x02", 3), "FTP  <DATA>"},
        {"FTP20", "RETR x\r\n", "FTP  <DATA>"},
    };
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.tag);
        ExpectPayloadSummary(plugin.summary(c.tag), c.payload, c.summary);
    }
}

TEST_F(FtpTest, DetailsHaveNoLines) {
    for (const char *tag : {"FTP21", "FTP20"}) {
        SCOPED_TRACE(tag);
        DetailsCall text = CallDetails(plugin.details(tag), Behind("RETR x\r\n"), kPayloadOffset);
        EXPECT_EQ(text.status, PARSE_OK);
        EXPECT_EQ(text.count, 0);
        ExpectNeedAndEmpty(plugin.details(tag), "RETR x\r\n", 2, PARSE_REJECTED);
    }
}

TEST_F(FtpTest, EveryPrefixStaysInsideTheFrame) {
    for (const char *tag : {"FTP21", "FTP20"})
        ExpectSafeOnEveryPrefix(plugin.summary(tag), plugin.details(tag), Behind("STOR report.txt\r\n"),
                                kPayloadOffset, 2);
}

TEST(FtpChainTest, CommandAndDataSegments) {
    DecoderChain chain(TransportChainWith({"qpdftp"}));
    auto command = FindLayer(DecodeEveryPrefix(chain, TcpFrame(1025, 21, "RETR x\r\n")), "FTP");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->summary.text, "FTP  RETR x");
    EXPECT_TRUE(command->details.empty());
    auto data = FindLayer(chain.Decode(TcpFrame(20, 1025, std::string_view("\x00\x01\x02\x03", 4))), "FTP");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->summary.text, "FTP  <DATA>");
    EXPECT_TRUE(data->details.empty());
}

} // namespace
