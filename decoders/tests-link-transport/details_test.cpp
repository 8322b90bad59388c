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
