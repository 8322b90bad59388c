// dhcp_bootp_test.cpp - the two builds of the DHCP/BOOTP decoder: their
// registrations, the variant test (largest option code 50 or more is DHCP),
// the summary, the option walk and its texts, its limits, messages the
// frame cuts short, and both builds together in the chain.
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kOptionsAt = kPayloadOffset + 240;

// A message with opcode, client and server addresses, the magic cookie
// (unless left out) and the option bytes.
Bytes Message(uint8_t opcode, Bytes client, Bytes server, Bytes options, bool cookie = true) {
    Bytes m(236, 0);
    m[0] = opcode;
    m[1] = 1; // Ethernet
    m[2] = 6;
    std::copy(client.begin(), client.end(), m.begin() + 12);
    std::copy(server.begin(), server.end(), m.begin() + 20);
    if (cookie) m.insert(m.end(), {0x63, 0x82, 0x53, 0x63});
    m.insert(m.end(), options.begin(), options.end());
    return m;
}

Bytes Options(Bytes options) { return Message(1, {0, 0, 0, 0}, {0, 0, 0, 0}, std::move(options)); }

const Bytes kZero{0, 0, 0, 0};
// DHCPDISCOVER: message type, parameter request list, client id, End.
const Bytes kDiscover = Options({53, 1, 1, 55, 3, 1, 3, 6, 61, 7, 1, 2, 0, 0, 0, 0, 1, 255});
// A BOOTP reply with the cookie and only a subnet mask, a router and End.
const Bytes kBootpReply =
    Message(2, {10, 0, 0, 5}, {10, 0, 0, 1}, {1, 4, 255, 255, 255, 0, 3, 4, 10, 0, 0, 1, 255});

class DhcpBootpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dhcp.loaded()) << dhcp.error();
        ASSERT_TRUE(bootp.loaded()) << bootp.error();
    }
    SummaryCall DhcpSummary(const Bytes &message) {
        return CallSummary(dhcp.summary("DHCP"), Behind(message), kPayloadOffset);
    }
    SummaryCall BootpSummary(const Bytes &message) {
        return CallSummary(bootp.summary("BOOTP"), Behind(message), kPayloadOffset);
    }
    DetailsCall DhcpDetails(const Bytes &message, int32_t capacity = QMX_DETAIL_CAPACITY) {
        return CallDetails(dhcp.details("DHCP"), Behind(message), kPayloadOffset, capacity);
    }
    DetailsCall BootpDetails(const Bytes &message, int32_t capacity = QMX_DETAIL_CAPACITY) {
        return CallDetails(bootp.details("BOOTP"), Behind(message), kPayloadOffset, capacity);
    }
    PluginInstance dhcp{QPDDHCP_PATH};
    PluginInstance bootp{QPDBTP_PATH};
};

TEST_F(DhcpBootpTest, RegistersPorts67And68) {
    const std::string dhcpName = "DHCP - Dynamic Host Configuration Protocol";
    const std::string bootpName = "BOOTP - Bootstrap Protocol";
    ExpectRegistrations(dhcp, {{dhcpName, {0x00, 0x43}, "UDP Port", 20, "DHCP"},
                               {dhcpName, {0x00, 0x44}, "UDP Port", 20, "DHCP"}});
    ExpectRegistrations(bootp, {{bootpName, {0x00, 0x43}, "UDP Port", 20, "BOOTP"},
                                {bootpName, {0x00, 0x44}, "UDP Port", 20, "BOOTP"}});
    // Each build exports only its own entries.
    EXPECT_EQ(dhcp.summary("BOOTP"), nullptr);
    EXPECT_EQ(bootp.summary("DHCP"), nullptr);
}

struct VariantCase {
    const char *what;
    Bytes message;
    bool dhcp; // false: BOOTP
};

TEST_F(DhcpBootpTest, EachMessageBelongsToOneBuild) {
    Bytes truncated = Options({1, 4, 255, 255, 255, 0, 53});
    const VariantCase cases[] = {
        {"DHCPDISCOVER", kDiscover, true},
        {"BOOTP reply with options 1, 3", kBootpReply, false},
        {"no magic cookie", Message(1, kZero, kZero, {53, 1, 1, 255}, false), false},
        {"largest code 50", Options({1, 4, 255, 255, 255, 0, 50, 4, 10, 0, 0, 9, 255}), true},
        {"largest code 49", Options({49, 1, 0, 3, 4, 10, 0, 0, 1, 255}), false},
        {"code 53 behind End", Options({1, 4, 255, 255, 255, 0, 255, 53, 1, 1}), false},
        {"only Pad and End", Options({0, 0, 0, 255}), false},
        {"no options", Options({}), false},
        {"code 60 without End", Options({60, 2, 'a', 'b'}), true},
        {"code 53 cut off by the frame's end", truncated, true},
    };
    for (const VariantCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DhcpSummary(c.message).status, c.dhcp ? PARSE_OK : PARSE_NOT_VARIANT);
        EXPECT_EQ(BootpSummary(c.message).status, c.dhcp ? PARSE_NOT_VARIANT : PARSE_OK);
        EXPECT_EQ(DhcpDetails(c.message).status, c.dhcp ? PARSE_OK : PARSE_NOT_VARIANT);
        EXPECT_EQ(BootpDetails(c.message).status, c.dhcp ? PARSE_NOT_VARIANT : PARSE_OK);
    }
}

TEST_F(DhcpBootpTest, Summaries) {
    SummaryCall discover = DhcpSummary(kDiscover);
    ASSERT_EQ(discover.status, PARSE_OK);
    EXPECT_EQ(discover.text(), "DHCP  opcode: 1 - request  client IP: 000.000.000.000  server IP: 000.000.000.000");
    EXPECT_EQ(discover.result.offset, kPayloadOffset);
    EXPECT_EQ(discover.result.headerLength, static_cast<int32_t>(kDiscover.size()));
    EXPECT_EQ(discover.result.nextKeyLength, 0);

    SummaryCall reply = BootpSummary(kBootpReply);
    ASSERT_EQ(reply.status, PARSE_OK);
    EXPECT_EQ(reply.text(), "BOOTP  opcode: 2 - reply  client IP: 010.000.000.005  server IP: 010.000.000.001");
    EXPECT_EQ(reply.result.headerLength, static_cast<int32_t>(kBootpReply.size()));

    SummaryCall odd = BootpSummary(Message(7, {192, 168, 100, 200}, {1, 2, 3, 4}, {255}));
    EXPECT_EQ(odd.text(), "BOOTP  opcode: 7 - reply  client IP: 192.168.100.200  server IP: 001.002.003.004");
}

// The summary needs the fields up to the server address; a shorter message
// is not taken (the DHCP build leaves it to BOOTP first, as any message
// without options).
TEST_F(DhcpBootpTest, MessageTooShortForItsSummary) {
    Bytes start(kBootpReply.begin(), kBootpReply.begin() + 23);
    EXPECT_EQ(DhcpSummary(start).status, PARSE_NOT_VARIANT);
    EXPECT_EQ(BootpSummary(start).status, PARSE_REJECTED);
    Bytes fields(kBootpReply.begin(), kBootpReply.begin() + 24);
    EXPECT_EQ(BootpSummary(fields).text(),
              "BOOTP  opcode: 2 - reply  client IP: 010.000.000.005  server IP: 010.000.000.001");
    DetailsCall details = BootpDetails(fields);
    EXPECT_EQ(details.status, PARSE_OK);
    EXPECT_EQ(details.count, 0);
}

struct WalkCase {
    const char *what;
    bool dhcp;
    Bytes options;
    std::vector<Line> lines; // offsets from the first option
};

TEST_F(DhcpBootpTest, OptionWalk) {
    const WalkCase cases[] = {
        {"DHCPDISCOVER",
         true,
         {53, 1, 1, 55, 3, 1, 3, 6, 61, 7, 1, 2, 0, 0, 0, 0, 1, 255},
         {{0, 3, "DHCP Message Type: DHCPDISCOVER"}, {3, 5, "Parameter Request List"}, {8, 9, "Client ID"},
          {17, 1, "End"}}},
        {"BOOTP reply",
         false,
         {1, 4, 255, 255, 255, 0, 3, 4, 10, 0, 0, 1, 255},
         {{0, 6, "Subnet Mask      : 255.255.255.000"}, {6, 6, ""}, {12, 1, "End"}}},
        {"message type 8", true, {53, 1, 8, 255}, {{0, 3, ""}, {3, 1, "End"}}},
        {"a Pad between two options",
         true,
         {53, 1, 3, 0, 54, 4, 10, 0, 0, 1, 255},
         {{0, 3, "DHCP Message Type: DHCPREQUEST"}, {3, 1, "Pad"}, {4, 6, "Server           : 010.000.000.001"},
          {10, 1, "End"}}},
        {"the options with values",
         true,
         {12, 8, 'z', 'e', 'p', 'h', 'r', 'a', 'n', 'e', 50, 4, 10, 1, 2, 3, 51, 4, 0, 0, 0x0e, 0x10,
          58, 4, 0, 0, 0x07, 0x08, 59, 4, 0xff, 0xff, 0xff, 0xff, 6, 4, 8, 8, 8, 8, 43, 2, 1, 0, 60, 1, 'x', 62,
          1, 0, 254, 0, 255},
         {{0, 10, "Host Name        : zephrane"},
          {10, 6, "Requested IP     : 010.001.002.003"},
          {16, 6, "Lease Time       : 3600"},
          {22, 6, "Renewal time     : 1800"},
          {28, 6, "Rebinding time   : -1"},
          {34, 6, "Domain name server"},
          {40, 4, "Vendor Specific Information"},
          {44, 3, "Class ID"},
          {47, 3, ""},
          {50, 2, ""},
          {52, 1, "End"}}},
        // Values shorter than what they show: the label alone, never bytes of the next option.
        {"short values",
         true,
         {1, 2, 255, 255, 51, 3, 0, 0, 1, 53, 0, 255},
         {{0, 4, "Subnet Mask      : "}, {4, 5, "Lease Time       : "}, {9, 2, ""}, {11, 1, "End"}}},
        // Without End the walk stops at the frame's end; an option cut off
        // there covers only the bytes that exist.
        {"no End", true, {53, 1, 5, 51, 4, 0, 0}, {{0, 3, "DHCP Message Type: DHCPACK"}, {3, 4, "Lease Time       : "}}},
        {"length byte missing", true, {53, 1, 5, 61}, {{0, 3, "DHCP Message Type: DHCPACK"}, {3, 1, "Client ID"}}},
        {"nothing behind End", true, {53, 1, 2, 255, 1, 4, 1, 2, 3, 4}, {{0, 3, "DHCP Message Type: DHCPOFFER"}, {3, 1, "End"}}},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.what);
        DetailsCall call = c.dhcp ? DhcpDetails(Options(c.options)) : BootpDetails(Options(c.options));
        ASSERT_EQ(call.status, PARSE_OK);
        std::vector<Line> expected = c.lines;
        for (Line &line : expected) line.offset += kOptionsAt;
        EXPECT_EQ(call.lines, expected);
    }
}

TEST_F(DhcpBootpTest, MessageTypeTexts) {
    const char *names[] = {"DHCPDISCOVER", "DHCPOFFER", "DHCPREQUEST", "DHCPDECLINE",
                           "DHCPACK",      "DHCPNAK",   "DHCPRELEASE"};
    for (uint8_t type = 1; type <= 7; ++type) {
        DetailsCall call = DhcpDetails(Options({53, 1, type, 255}));
        ASSERT_EQ(call.count, 2);
        EXPECT_EQ(call.lines[0].text, std::string("DHCP Message Type: ") + names[type - 1]);
    }
    DetailsCall zero = DhcpDetails(Options({53, 1, 0, 255}));
    EXPECT_EQ(zero.lines.at(0).text, "");
}

TEST_F(DhcpBootpTest, HostNameIsShownWhole) {
    std::string name(40, 'h');
    Bytes options{53, 1, 1, 12, 40};
    options.insert(options.end(), name.begin(), name.end());
    options.push_back(255);
    DetailsCall call = DhcpDetails(Options(options));
    ASSERT_EQ(call.count, 3);
    EXPECT_EQ(call.lines[1], (Line{kOptionsAt + 3, 42, "Host Name        : " + name}));
}

TEST_F(DhcpBootpTest, AtMostTwentyLines) {
    Bytes options{53, 1, 1};
    for (int i = 0; i < 30; ++i) options.insert(options.end(), {3, 4, 10, 0, 0, static_cast<uint8_t>(i)});
    options.push_back(255);
    DetailsCall call = DhcpDetails(Options(options));
    ASSERT_EQ(call.status, PARSE_OK);
    ASSERT_EQ(call.count, 20);
    EXPECT_EQ(call.lines[19], (Line{kOptionsAt + 3 + 19 * 6 - 6, 6, ""}));
    // Pads count as lines too.
    DetailsCall pads = BootpDetails(Options(Bytes(25, 0)));
    EXPECT_EQ(pads.count, 20);
}

TEST_F(DhcpBootpTest, NoCookieNoLines) {
    DetailsCall call = BootpDetails(Message(1, kZero, kZero, {53, 1, 1, 255}, false));
    EXPECT_EQ(call.status, PARSE_OK);
    EXPECT_EQ(call.count, 0);
}

TEST_F(DhcpBootpTest, SmallCapacity) {
    DetailsCall dhcpCall = DhcpDetails(kDiscover, 19);
    EXPECT_EQ(dhcpCall.status, PARSE_NEED_LINES);
    EXPECT_EQ(dhcpCall.count, 20);
    DetailsCall bootpCall = BootpDetails(kDiscover, 19); // before the variant test
    EXPECT_EQ(bootpCall.status, PARSE_NEED_LINES);
    EXPECT_EQ(bootpCall.count, 20);
}

TEST_F(DhcpBootpTest, EveryPrefixStaysInsideTheFrame) {
    Bytes hostName = Options({53, 1, 3, 12, 8, 'z', 'e', 'p', 'h', 'r', 'a', 'n', 'e', 51, 4, 0, 0, 1, 0, 255});
    for (const Bytes &message : {kDiscover, kBootpReply, hostName}) {
        ExpectSafeOnEveryPrefix(dhcp.summary("DHCP"), dhcp.details("DHCP"), Behind(message), kPayloadOffset, 20);
        ExpectSafeOnEveryPrefix(bootp.summary("BOOTP"), bootp.details("BOOTP"), Behind(message), kPayloadOffset,
                                20);
    }
}

// Both builds in the shipped order: DHCP is tried first and leaves BOOTP
// messages to the BOOTP build.
TEST(DhcpBootpChainTest, EachMessageFindsItsBuild) {
    DecoderChain chain(TransportChainWith({"qpddhcp", "qpdbtp"}));
    auto discover = FindLayer(DecodeEveryPrefix(chain, UdpFrame(68, 67, kDiscover)), "DHCP");
    ASSERT_TRUE(discover);
    EXPECT_EQ(discover->summary.text,
              "DHCP  opcode: 1 - request  client IP: 000.000.000.000  server IP: 000.000.000.000");
    EXPECT_EQ(discover->detailTexts(),
              (std::vector<std::string>{"DHCP Message Type: DHCPDISCOVER", "Parameter Request List", "Client ID", "End"}));
    EXPECT_EQ(qmx::PackedOffset(discover->details[0].itemData), kUdpPayloadAt + 240);
    EXPECT_EQ(qmx::PackedLength(discover->details[0].itemData), 3);

    std::vector<Row> rows = DecodeEveryPrefix(chain, UdpFrame(67, 68, kBootpReply));
    EXPECT_FALSE(FindLayer(rows, "DHCP"));
    auto reply = FindLayer(rows, "BOOTP");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->summary.text, "BOOTP  opcode: 2 - reply  client IP: 010.000.000.005  server IP: 010.000.000.001");
    EXPECT_EQ(reply->detailTexts(), (std::vector<std::string>{"Subnet Mask      : 255.255.255.000", "", "End"}));
    EXPECT_EQ(qmx::PackedLength(reply->summary.itemData), static_cast<int32_t>(kBootpReply.size()));
}

} // namespace
