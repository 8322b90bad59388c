// details_test.cpp - the details entries over real frames: every line's
// text and the frame bytes it describes (they drive the hex highlighting).
#include <gtest/gtest.h>

#include <vector>

#include "chain_fixture.h"
#include "expected_lines.h"
#include "plugin_entries.h"
#include "sample_frames.h"

namespace {

struct DetailsCase {
    const char *what;
    const char *plugin;
    const char *tag;
    std::string_view frame;
    int32_t offset;
    std::vector<lt::Line> lines;
};

const DetailsCase kCases[] = {
    {"Ethernet has no lines", "qpdetnt", "Ethernet", lt::kTcpSynToTelnet, 0, {}},
    {"ARP request", "qpdarp", "ARP", lt::kArpRequest, 14, lt::kArpRequestLines},
    {"RARP request", "qpdarp", "RARP", lt::kRarpRequest, 14,
     {{14, 2, "Hardware address type  : 1"},
      {16, 2, "Protocol address type  : 0800h"},
      {18, 1, "Hardware address size  : 6"},
      {19, 1, "Protocol address size  : 4"},
      {20, 2, "Operation              : 3"},
      {22, 6, "Sender ethernet address: 00:1A:2B:3C:4D:5E"},
      {28, 4, "Sender IP address      : 000.000.000.000"},
      {32, 6, "Target ethernet address: 00:1A:2B:3C:4D:5E"},
      {38, 4, "Target IP address      : 000.000.000.000"}}},
    {"IP of an echo request", "qpdip", "IP", lt::kIcmpEchoRequest, 14, lt::kIpOfEchoRequestLines},
    {"IP header length 6", "qpdip", "IP", lt::kIpOptionsUdp, 14,
     {{14, 1, "Version        : 4"},
      {14, 1, "Header length  : 24"},
      {15, 1, "TOS            : 00h"},
      {16, 2, "Total length   : 34"},
      {18, 2, "ID             : 4001h"},
      {20, 1, "Flags          : 02h"},
      {20, 2, "Fragment offset: 0"},
      {22, 1, "TTL            : 64"},
      {23, 1, "Protocol       : 17"},
      {24, 2, "Checksum       : 51C3h"},
      {26, 4, "Source IP      : 010.000.000.001"},
      {30, 4, "Dest IP        : 010.000.000.002"}}},
    {"IP later fragment", "qpdip", "IP", lt::kIpLaterFragment, 14,
     {{14, 1, "Version        : 4"},
      {14, 1, "Header length  : 20"},
      {15, 1, "TOS            : 00h"},
      {16, 2, "Total length   : 52"},
      {18, 2, "ID             : 5001h"},
      {20, 1, "Flags          : 00h"},
      {20, 2, "Fragment offset: 185"},
      {22, 1, "TTL            : 64"},
      {23, 1, "Protocol       : 17"},
      {24, 2, "Checksum       : 15FDh"},
      {26, 4, "Source IP      : 010.000.000.001"},
      {30, 4, "Dest IP        : 010.000.000.002"}}},
    {"ICMP echo request", "qpdip", "ICMP", lt::kIcmpEchoRequest, 34, lt::kEchoRequestLines},
    {"ICMP echo reply", "qpdip", "ICMP", lt::kIcmpEchoReply, 34,
     {{34, 40, "echo reply  identifier: 1234  seq number: 0001"}}},
    {"ICMP port unreachable", "qpdip", "ICMP", lt::kIcmpPortUnreachable, 34,
     lt::kPortUnreachableLines},
    {"ICMP unreachable code 20", "qpdip", "ICMP", lt::kIcmpUnreachableCode20, 34,
     {{34, 36, "destination unreachable: unknown"}, {0, 0, ""}}},
    {"ICMP time exceeded", "qpdip", "ICMP", lt::kIcmpTimeExceeded, 34,
     {{34, 36, "time exceeded: time-to-live equals 0 during transit"}, {0, 0, ""}}},
    {"ICMP redirect for host", "qpdip", "ICMP", lt::kIcmpRedirectHost, 34,
     {{34, 36, "redirect for host"}, {0, 0, ""}}},
    // Type 7 keeps the plain text; the padding of the 60-byte frame counts.
    {"ICMP type 7", "qpdip", "ICMP", lt::kIcmpType7, 34,
     {{34, 26, "Type: 7  Code: 0  Checksum: F8FF"}, {0, 0, "unknown type"}}},
    {"TCP SYN", "qpdtcp", "TCP", lt::kTcpSynToTelnet, 34, lt::kTcpSynLines},
    {"IP of a TCP SYN", "qpdip", "IP", lt::kTcpSynToTelnet, 14, lt::kIpOfTcpSynLines},
    {"TCP SYN+ACK", "qpdtcp", "TCP", lt::kTcpSynAckFromTelnet, 34,
     {{34, 2, "Source Port            : 23"},
      {36, 2, "Destination Port       : 1025"},
      {38, 4, "Sequence Number        : 7F000001h"},
      {42, 4, "Acknowledgement Number : 0A1B2C3Eh"},
      {46, 1, "Header Length          : 24"},
      {47, 1, "Flags                  : 12h"},
      {48, 2, "Window Size            : 16384"},
      {50, 2, "TCP Checksum           : 8AA1h"},
      {52, 2, "Urgent Pointer         : 0"}}},
    {"UDP DNS", "qpdudp", "UDP", lt::kUdpDns, 34, lt::kUdpDnsLines},
    {"IP of a UDP datagram", "qpdip", "IP", lt::kUdpDns, 14, lt::kIpOfDnsLines},
    {"UDP after IP options", "qpdudp", "UDP", lt::kIpOptionsUdp, 38,
     {{38, 2, "Source Port            : 1028"},
      {40, 2, "Destination Port       : 161"},
      {42, 2, "UDP Length             : 10"},
      {44, 2, "UDP Checksum           : B732h"}}},
};

} // namespace

TEST(LinkTransportDetails, RealFramesGiveTheirLinesWithFrameOffsetsAndLengths) {
    for (const DetailsCase &c : kCases) {
        lt::Decoder decoder = lt::FindDecoder(c.plugin, c.tag);
        ASSERT_NE(decoder.details, nullptr) << c.what;
        qmx::testing::DetailsCall call = qmx::testing::CallDetails(decoder.details, qmx::testing::Hex(c.frame), c.offset);
        ASSERT_EQ(call.status, PARSE_OK) << c.what;
        EXPECT_EQ(call.lines, c.lines) << c.what;
    }
}

// Nothing follows the Ethernet header: ARP and RARP have nothing to decode.
TEST(LinkTransportDetails, ArpRejectsItsDetailsWhenNothingFollowsTheEthernetHeader) {
    const auto frame = qmx::testing::Hex(lt::kArpRequest);
    const auto ethernetOnly = std::span(frame).first(14);
    for (const char *tag : {"ARP", "RARP"}) {
        qmx::testing::DetailsCall call = qmx::testing::CallDetails(lt::FindDecoder("qpdarp", tag).details, ethernetOnly, 14);
        EXPECT_EQ(call.status, PARSE_REJECTED) << tag;
        EXPECT_EQ(call.count, 0) << tag;
    }
}

namespace {

// One ICMP message by type and code, and the lines its details must give:
// the first line's text over the whole message, then the second line's text
// (nullptr: an echo, which has one line only).
struct IcmpTextCase {
    uint8_t type;
    uint8_t code;
    const char *first;
    const char *second;
};

const IcmpTextCase kIcmpTexts[] = {
    {0, 0, "echo reply  identifier: 0ABC  seq number: 0102", nullptr},
    {8, 5, "echo request  identifier: 0ABC  seq number: 0102", nullptr},
    {3, 0, "destination unreachable: network unreachable", ""},
    {3, 1, "destination unreachable: host unreachable", ""},
    {3, 2, "destination unreachable: protocol unreachable", ""},
    {3, 3, "destination unreachable: port unreachable", ""},
    {3, 4, "destination unreachable: fragmentation needed but don't-fragment bit set", ""},
    {3, 5, "destination unreachable: source route failed", ""},
    {3, 6, "destination unreachable: destination network unknown", ""},
    {3, 7, "destination unreachable: destination host unknown", ""},
    {3, 8, "destination unreachable: source host isolated", ""},
    {3, 9, "destination unreachable: destination network administrively prohibited", ""},
    {3, 10, "destination unreachable: destination host administrively prohibited", ""},
    {3, 11, "destination unreachable: network unreachable for TOS", ""},
    {3, 12, "destination unreachable: host unreachable for TOS", ""},
    {3, 13, "destination unreachable: communication administrively prohibited by filtering", ""},
    {3, 14, "destination unreachable: host precedence violation", ""},
    {3, 15, "destination unreachable: precedence cutoff in effect", ""},
    {3, 16, "destination unreachable: unknown", ""},
    {4, 0, "source quench", ""},
    {5, 0, "redirect for network", ""},
    {5, 1, "redirect for host", ""},
    {5, 2, "redirect for type-of-service and network", ""},
    {5, 3, "redirect for type-of-service and host", ""},
    {5, 4, "unknown redirect", ""},
    {9, 0, "router advertisement", ""},
    // Spelt as the product has always shown it.
    {10, 0, "router sollicitation", ""},
    {11, 0, "time exceeded: time-to-live equals 0 during transit", ""},
    {11, 1, "time exceeded: time-to-live equals 0 during reassembly", ""},
    {11, 2, "time exceeded: unknown", ""},
    {12, 0, "parameter problem: IP header bad", ""},
    {12, 1, "parameter problem: required option missing", ""},
    {12, 2, "parameter problem: unknown", ""},
    {13, 0, "timestamp request", ""},
    {14, 0, "timestamp reply", ""},
    {15, 0, "information request", ""},
    {16, 0, "information reply", ""},
    {17, 0, "address mask request", ""},
    {18, 0, "address mask reply", ""},
    // Types without a text keep the plain line and say so on the second.
    {1, 0, "Type: 1  Code: 0  Checksum: F00D", "unknown type"},
    {2, 9, "Type: 2  Code: 9  Checksum: F00D", "unknown type"},
    {6, 0, "Type: 6  Code: 0  Checksum: F00D", "unknown type"},
    {7, 1, "Type: 7  Code: 1  Checksum: F00D", "unknown type"},
    {19, 0, "Type: 19  Code: 0  Checksum: F00D", "unknown type"},
    {255, 255, "Type: 255  Code: 255  Checksum: F00D", "unknown type"},
};

} // namespace

// Every message text of the ICMP details, by type and code.
TEST(LinkTransportDetails, IcmpShowsTheTextOfEveryTypeAndCode) {
    constexpr int32_t kAt = 34;
    for (const IcmpTextCase &c : kIcmpTexts) {
        std::vector<uint8_t> frame(kAt, 0);
        // type, code, checksum F00D, identifier 0ABC, sequence 0102, 4 data bytes
        for (uint8_t b : {c.type, c.code, uint8_t{0xF0}, uint8_t{0x0D}, uint8_t{0x0A}, uint8_t{0xBC}, uint8_t{0x01},
                          uint8_t{0x02}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}})
            frame.push_back(b);
        const int32_t whole = static_cast<int32_t>(frame.size()) - kAt;
        std::vector<lt::Line> expected = {{kAt, whole, c.first}};
        if (c.second != nullptr) expected.push_back({0, 0, c.second});
        qmx::testing::DetailsCall call = qmx::testing::CallDetails(lt::FindDecoder("qpdip", "ICMP").details, frame, kAt);
        ASSERT_EQ(call.status, PARSE_OK) << int{c.type} << "/" << int{c.code};
        EXPECT_EQ(call.lines, expected) << "type " << int{c.type} << " code " << int{c.code};
    }
}
