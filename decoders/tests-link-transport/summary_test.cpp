// summary_test.cpp - the summary entries over real frames: text, the layer's
// range and the keys handed to the next layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chain_fixture.h"
#include "plugin_entries.h"
#include "sample_frames.h"

namespace {

struct SummaryCase {
    const char *what;
    const char *plugin;
    const char *tag;
    std::string_view frame;
    int32_t offset;
    const char *summary;
    int32_t headerLength;
    const char *nextKey;    // hex, "" for none
    const char *nextAltKey; // hex, "" for none
    const char *keySpace;
};

const SummaryCase kCases[] = {
    {"Ethernet of an ARP request", "qpdetnt", "Ethernet", lt::kArpRequest, 0,
     "  FF:FF:FF:FF:FF:FF  00:1A:2B:3C:4D:5E  0806", 14, "0806", "", "Ethernet"},
    {"Ethernet of IP", "qpdetnt", "Ethernet", lt::kTcpSynToTelnet, 0,
     "  00:1A:2B:3C:4D:5F  00:1A:2B:3C:4D:5E  0800", 14, "0800", "", "Ethernet"},
    {"Ethernet of IPv6", "qpdetnt", "Ethernet", lt::kIpv6, 0, "  33:33:00:01:00:02  00:1A:2B:3C:4D:5E  86DD", 14,
     "86DD", "", "Ethernet"},
    {"ARP request", "qpdarp", "ARP", lt::kArpRequest, 14,
     "ARP  request  Sender IP: 010.000.000.001  Target IP: 010.000.000.002", 46, "", "", ""},
    // The reply's word is padded so the sender address stands in the same column.
    {"ARP reply", "qpdarp", "ARP", lt::kArpReply, 14,
     "ARP  reply    Sender IP: 010.000.000.002  Target IP: 010.000.000.001", 46, "", "", ""},
    {"RARP request (operation 3)", "qpdarp", "RARP", lt::kRarpRequest, 14,
     "RARP request  Sender IP: 000.000.000.000  Target IP: 000.000.000.000", 46, "", "", ""},
    {"IP of ICMP", "qpdip", "IP", lt::kIcmpEchoRequest, 14,
     "IP  src: 010.000.000.001  dest: 010.000.000.002  prot: 1 ", 20, "01", "", "IP Protocol"},
    {"IP of TCP", "qpdip", "IP", lt::kTcpSynToTelnet, 14,
     "IP  src: 010.000.000.001  dest: 010.000.000.002  prot: 6 ", 20, "06", "", "IP Protocol"},
    // Header length field 6: the options are skipped, not shown.
    {"IP header length 6", "qpdip", "IP", lt::kIpOptionsUdp, 14,
     "IP  src: 010.000.000.001  dest: 010.000.000.002  prot: 17", 24, "11", "", "IP Protocol"},
    // A later fragment holds no transport header: the chain ends at IP.
    {"IP later fragment", "qpdip", "IP", lt::kIpLaterFragment, 14,
     "IP  src: 010.000.000.001  dest: 010.000.000.002  prot: 17", 20, "", "", ""},
    // More Fragments alone does not make a later fragment: the first one
    // carries the transport header.
    {"IP first fragment", "qpdip", "IP", lt::kIpFirstFragment, 14,
     "IP  src: 010.000.000.001  dest: 010.000.000.002  prot: 17", 20, "11", "", "IP Protocol"},
    {"ICMP echo request", "qpdip", "ICMP", lt::kIcmpEchoRequest, 34, "ICMP  Type: 8  Code: 0  Checksum: F3C8", 40,
     "", "", ""},
    {"ICMP port unreachable", "qpdip", "ICMP", lt::kIcmpPortUnreachable, 34,
     "ICMP  Type: 3  Code: 3  Checksum: AD4D", 36, "", "", ""},
    {"TCP SYN 1025 to 23", "qpdtcp", "TCP", lt::kTcpSynToTelnet, 34,
     "TCP  src port: 1025  dest port: 23  flags: ----S-", 24, "0017", "0401", "TCP Port"},
    {"TCP SYN+ACK 23 to 1025", "qpdtcp", "TCP", lt::kTcpSynAckFromTelnet, 34,
     "TCP  src port: 23  dest port: 1025  flags: -A--S-", 24, "0017", "0401", "TCP Port"},
    {"TCP PSH+ACK 3050 to 80", "qpdtcp", "TCP", lt::kTcpHttpData, 34,
     "TCP  src port: 3050  dest port: 80  flags: -AP---", 20, "0050", "0BEA", "TCP Port"},
    {"UDP 5000 to 53", "qpdudp", "UDP", lt::kUdpDns, 34, "UDP  src port: 5000  dest port: 53  len: 37  checksum: 5CA9h",
     8, "0035", "1388", "UDP Port"},
    {"UDP after IP options", "qpdudp", "UDP", lt::kIpOptionsUdp, 38,
     "UDP  src port: 1028  dest port: 161  len: 10  checksum: B732h", 8, "00A1", "0404", "UDP Port"},
};

} // namespace

TEST(LinkTransportSummary, RealFramesGiveTheirTextsRangesAndKeys) {
    for (const SummaryCase &c : kCases) {
        lt::Decoder decoder = lt::FindDecoder(c.plugin, c.tag);
        ASSERT_NE(decoder.summary, nullptr) << c.what;
        // The harness fills the record with a marker first, as a host may leave anything there.
        qmx::testing::SummaryCall call = qmx::testing::CallSummary(decoder.summary, qmx::testing::Hex(c.frame), c.offset);
        ASSERT_EQ(call.status, PARSE_OK) << c.what;
        const SummaryResult &r = call.result;
        EXPECT_EQ(r.offset, c.offset) << c.what;
        EXPECT_EQ(r.headerLength, c.headerLength) << c.what;
        EXPECT_STREQ(r.summary, c.summary) << c.what;
        EXPECT_EQ(lt::KeyHex(r.nextKey, r.nextKeyLength), c.nextKey) << c.what;
        EXPECT_EQ(lt::KeyHex(r.nextAltKey, r.nextAltKeyLength), c.nextAltKey) << c.what;
        ASSERT_LE(r.nextKeySpaceLength, QMX_KEY_SIZE) << c.what;
        EXPECT_EQ(std::string(r.nextKeySpace, static_cast<size_t>(r.nextKeySpaceLength)), c.keySpace) << c.what;
        // The record was cleared first: nothing of the marker is left
        // behind the summary's NUL or the keys in use.
        for (size_t i = std::strlen(r.summary); i < sizeof r.summary; ++i)
            ASSERT_EQ(r.summary[i], 0) << c.what << " summary byte " << i;
        for (int32_t i = r.nextKeyLength; i < QMX_KEY_SIZE; ++i) ASSERT_EQ(r.nextKey[i], 0) << c.what;
        for (int32_t i = r.nextAltKeyLength; i < QMX_KEY_SIZE; ++i) ASSERT_EQ(r.nextAltKey[i], 0) << c.what;
    }
}

// Each TCP flag has its own letter and place, U A P R S F; the two reserved
// bits above them show nowhere.
TEST(LinkTransportSummary, TcpFlagLettersStandInTheirPlaces) {
    const std::pair<uint8_t, const char *> cases[] = {
        {0x00, "------"}, {0x20, "U-----"}, {0x10, "-A----"}, {0x08, "--P---"}, {0x04, "---R--"},
        {0x02, "----S-"}, {0x01, "-----F"}, {0x3F, "UAPRSF"}, {0xC0, "------"}, {0xD1, "-A---F"},
    };
    for (auto [flags, letters] : cases) {
        // 1025 -> 23, data offset 5, then the flags byte.
        std::vector<uint8_t> header = {0x04, 0x01, 0x00, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, flags,
                                       0x20, 0x00, 0, 0, 0, 0};
        qmx::testing::SummaryCall summary = qmx::testing::CallSummary(lt::FindDecoder("qpdtcp", "TCP").summary, header, 0);
        ASSERT_EQ(summary.status, PARSE_OK);
        EXPECT_EQ(summary.text(), std::string("TCP  src port: 1025  dest port: 23  flags: ") + letters)
            << "flags " << int{flags};
        qmx::testing::DetailsCall details = qmx::testing::CallDetails(lt::FindDecoder("qpdtcp", "TCP").details, header, 0);
        ASSERT_EQ(details.count, 9);
        char expected[32];
        std::snprintf(expected, sizeof expected, "Flags                  : %02Xh", flags & 0x3F);
        EXPECT_EQ(details.lines[5], (lt::Line{13, 1, expected})) << "flags " << int{flags};
    }
}
