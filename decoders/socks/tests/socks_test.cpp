// socks_test.cpp - the SOCKS decoders over TCP and UDP: registration, the
// version summary, the empty details, short frames, and the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;

class SocksTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    PluginInstance plugin{QPDSOCK_PATH};
};

TEST_F(SocksTest, RegistersTcpThenUdp) {
    ExpectRegistrations(plugin, {{"Socks - Socks Protocol", {0x04, 0x38}, "TCP Port", 2, "SOCKS"},
                                 {"Socks - Socks Protocol", {0x04, 0x38}, "UDP Port", 2, "SOCKS"}});
}

TEST_F(SocksTest, SummaryShowsTheVersion) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\x05\x01\x00", 3), "SOCKS  Version: 5"},
        {std::string("\x04\x01\x00\x50\x7f\x00\x00\x01\x00", 9), "SOCKS  Version: 4"},
        {std::string("\xff", 1), "SOCKS  Version: 255"},
        {"", "SOCKS  <null>"},
    };
    for (const auto &[payload, summary] : cases) ExpectPayloadSummary(plugin.summary("SOCKS"), payload, summary);
}

TEST_F(SocksTest, DetailsHaveNoLines) {
    const std::string_view greetingBytes("\x05\x01\x00", 3);
    DetailsCall greeting = CallDetails(plugin.details("SOCKS"), Behind(greetingBytes), kPayloadOffset);
    EXPECT_EQ(greeting.status, PARSE_OK);
    EXPECT_EQ(greeting.count, 0);
    ExpectNeedAndEmpty(plugin.details("SOCKS"), std::string_view("\x05", 1), 2, PARSE_REJECTED);
}

TEST_F(SocksTest, EveryPrefixStaysInsideTheFrame) {
    ExpectSafeOnEveryPrefix(plugin.summary("SOCKS"), plugin.details("SOCKS"),
                            Behind(std::string_view("\x05\x02\x00\x02", 4)), kPayloadOffset, 2);
}

TEST(SocksChainTest, GreetingOverTcpAndUdp) {
    DecoderChain chain(TransportChainWith({"qpdsock"}));
    const std::string_view greeting("\x05\x01\x00", 3);
    for (const auto &frame : {TcpFrame(1025, 1080, greeting), UdpFrame(3000, 1080, greeting)}) {
        auto socks = FindLayer(DecodeEveryPrefix(chain, frame), "SOCKS");
        ASSERT_TRUE(socks);
        EXPECT_EQ(socks->summary.text, "SOCKS  Version: 5");
        EXPECT_TRUE(socks->details.empty());
    }
}

} // namespace
