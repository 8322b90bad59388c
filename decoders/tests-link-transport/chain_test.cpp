// chain_test.cpp - whole frames walked through the monitor's decode chain
// over the real plug-in files: the registered table, the rows in display
// order with their nesting, and the byte range every row and line covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chain_fixture.h"
#include "expected_lines.h"
#include "plugin_entries.h"
#include "sample_frames.h"

namespace {

using qmx::testing::Hex;
using qmx::testing::Row;

const std::vector<std::string> kAllPlugins = {"qpdetnt", "qpdarp", "qpdip", "qpdtcp", "qpdudp"};

constexpr int32_t kRowKey = 4711;

// A row as it must appear; the frame's top row carries the row key instead
// of a byte range.
struct Expected {
    int depth;
    std::string text;
    int image;
    int32_t offset;
    int32_t length;
};

// The lines of one layer as child rows at depth.
void AddLines(std::vector<Expected> &rows, int depth, const std::vector<lt::Line> &lines) {
    for (const lt::Line &l : lines) rows.push_back({depth, l.text, 0, l.offset, l.length});
}

void ExpectRows(const std::vector<Row> &got, const std::vector<Expected> &want, const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        const std::string where = what + " row " + std::to_string(i) + " \"" + want[i].text + "\"";
        EXPECT_EQ(got[i].depth, want[i].depth) << where;
        EXPECT_EQ(got[i].text, want[i].text) << where;
        EXPECT_EQ(got[i].image, want[i].image) << where;
        if (i == 0) {
            EXPECT_EQ(got[i].itemData, kRowKey) << where;
            continue;
        }
        ASSERT_TRUE(qmx::IsPackedItemData(got[i].itemData)) << where;
        EXPECT_EQ(qmx::PackedOffset(got[i].itemData), want[i].offset) << where;
        EXPECT_EQ(qmx::PackedLength(got[i].itemData), want[i].length) << where;
    }
}

std::vector<Row> Decode(qmx::testing::DecoderChain &chain, std::string_view hex, bool details) {
    qmx::ViewSwitches switches;
    switches.showDetails = details;
    return chain.Decode(Hex(hex), switches, 1, 0, kRowKey);
}

} // namespace

TEST(LinkTransportChain, PluginsRegisterSevenDecodersInOrder) {
    qmx::testing::DecoderChain chain(kAllPlugins);
    ASSERT_EQ(chain.entryCount(), 7);
    const char *names[] = {"Ethernet - Ethernet Protocol",
                           "ARP - Address Resolution Protocol",
                           "RARP - Reverse Address Resolution Protocol",
                           "IP - Internet Protocol",
                           "IP - Internet Protocol",
                           "TCP - Transmission Control Protocol",
                           "UDP - User Datagram Protocol"};
    for (int i = 0; i < 7; ++i) {
        char name[QMX_NAME_SIZE];
        ASSERT_EQ(chain.table().EntryName(i, name, sizeof name), 1);
        EXPECT_STREQ(name, names[i]) << "entry " << i;
    }
    EXPECT_EQ(chain.table().maxDetailLines(), 12);
    ASSERT_FALSE(chain.statusTexts().empty());
    EXPECT_EQ(chain.statusTexts().back(), "7 protocol parsers registered");
}

namespace {

struct ChainCase {
    const char *what;
    std::string_view frame;
    std::vector<Expected> rows;
};

const std::string kTopToB = "       1  00:00:00.000    00:1A:2B:3C:4D:5F  00:1A:2B:3C:4D:5E  0800";
const std::string kTopToA = "       1  00:00:00.000    00:1A:2B:3C:4D:5E  00:1A:2B:3C:4D:5F  0800";
const std::string kIpAToB = "IP  src: 010.000.000.001  dest: 010.000.000.002  prot: ";

std::vector<Expected> WithDetails(std::initializer_list<std::pair<Expected, const std::vector<lt::Line> *>> layers) {
    std::vector<Expected> rows;
    for (const auto &[row, lines] : layers) {
        rows.push_back(row);
        if (lines != nullptr) AddLines(rows, row.depth + 1, *lines);
    }
    return rows;
}

// Details on: each layer's lines follow it as its children. Levels: the
// Ethernet row on top, network layers under it (ICMP beside IP), transport
// layers under the IP row.
std::vector<ChainCase> DetailCases() {
    return {
        {"ARP request",
         lt::kArpRequest,
         WithDetails({{{0, "       1  00:00:00.000    FF:FF:FF:FF:FF:FF  00:1A:2B:3C:4D:5E  0806", 1, 0, 0}, nullptr},
                      {{1, "ARP  request  Sender IP: 010.000.000.001  Target IP: 010.000.000.002", 3, 14, 46},
                       &lt::kArpRequestLines}})},
        {"ICMP echo request",
         lt::kIcmpEchoRequest,
         WithDetails({{{0, kTopToB, 1, 0, 0}, nullptr},
                      {{1, kIpAToB + "1 ", 3, 14, 20}, &lt::kIpOfEchoRequestLines},
                      {{1, "ICMP  Type: 8  Code: 0  Checksum: F3C8", 3, 34, 40}, &lt::kEchoRequestLines}})},
        {"ICMP port unreachable",
         lt::kIcmpPortUnreachable,
         WithDetails({{{0, kTopToA, 1, 0, 0}, nullptr},
                      {{1, "IP  src: 010.000.000.002  dest: 010.000.000.001  prot: 1 ", 3, 14, 20},
                       &lt::kIpOfPortUnreachableLines},
                      {{1, "ICMP  Type: 3  Code: 3  Checksum: AD4D", 3, 34, 36}, &lt::kPortUnreachableLines}})},
        {"TCP SYN",
         lt::kTcpSynToTelnet,
         WithDetails({{{0, kTopToB, 1, 0, 0}, nullptr},
                      {{1, kIpAToB + "6 ", 3, 14, 20}, &lt::kIpOfTcpSynLines},
                      {{2, "TCP  src port: 1025  dest port: 23  flags: ----S-", 4, 34, 24}, &lt::kTcpSynLines}})},
        {"UDP DNS query",
         lt::kUdpDns,
         WithDetails({{{0, kTopToB, 1, 0, 0}, nullptr},
                      {{1, kIpAToB + "17", 3, 14, 20}, &lt::kIpOfDnsLines},
                      {{2, "UDP  src port: 5000  dest port: 53  len: 37  checksum: 5CA9h", 4, 34, 8},
                       &lt::kUdpDnsLines}})},
    };
}

// Details off: only the layer rows.
std::vector<ChainCase> SummaryCases() {
    return {
        {"ARP reply",
         lt::kArpReply,
         {{0, "       1  00:00:00.000    00:1A:2B:3C:4D:5E  00:1A:2B:3C:4D:5F  0806", 1, 0, 0},
          {1, "ARP  reply    Sender IP: 010.000.000.002  Target IP: 010.000.000.001", 3, 14, 46}}},
        {"RARP request",
         lt::kRarpRequest,
         {{0, "       1  00:00:00.000    FF:FF:FF:FF:FF:FF  00:1A:2B:3C:4D:5E  8035", 1, 0, 0},
          {1, "RARP request  Sender IP: 000.000.000.000  Target IP: 000.000.000.000", 3, 14, 46}}},
        {"ICMP type 7",
         lt::kIcmpType7,
         {{0, kTopToA, 1, 0, 0},
          {1, "IP  src: 010.000.000.002  dest: 010.000.000.001  prot: 1 ", 3, 14, 20},
          {1, "ICMP  Type: 7  Code: 0  Checksum: F8FF", 3, 34, 26}}},
        {"TCP SYN+ACK",
         lt::kTcpSynAckFromTelnet,
         {{0, kTopToA, 1, 0, 0},
          {1, "IP  src: 010.000.000.002  dest: 010.000.000.001  prot: 6 ", 3, 14, 20},
          {2, "TCP  src port: 23  dest port: 1025  flags: -A--S-", 4, 34, 24}}},
        {"TCP data to HTTP",
         lt::kTcpHttpData,
         {{0, kTopToB, 1, 0, 0},
          {1, kIpAToB + "6 ", 3, 14, 20},
          {2, "TCP  src port: 3050  dest port: 80  flags: -AP---", 4, 34, 20}}},
        // Header length 6: the transport layer starts after the options.
        {"IP header length 6",
         lt::kIpOptionsUdp,
         {{0, kTopToB, 1, 0, 0},
          {1, kIpAToB + "17", 3, 14, 24},
          {2, "UDP  src port: 1028  dest port: 161  len: 10  checksum: B732h", 4, 38, 8}}},
        {"IP later fragment ends at IP",
         lt::kIpLaterFragment,
         {{0, kTopToB, 1, 0, 0}, {1, kIpAToB + "17", 3, 14, 20}}},
        {"IP first fragment keeps its transport layer",
         lt::kIpFirstFragment,
         {{0, kTopToB, 1, 0, 0},
          {1, kIpAToB + "17", 3, 14, 20},
          {2, "UDP  src port: 1028  dest port: 161  len: 32  checksum: 0000h", 4, 34, 8}}},
        {"ethertype 86DD ends at Ethernet",
         lt::kIpv6,
         {{0, "       1  00:00:00.000    33:33:00:01:00:02  00:1A:2B:3C:4D:5E  86DD", 1, 0, 0}}},
    };
}

} // namespace

TEST(LinkTransportChain, FramesWithDetailsGiveTheirRowsAndLines) {
    qmx::testing::DecoderChain chain(kAllPlugins);
    for (const ChainCase &c : DetailCases()) ExpectRows(Decode(chain, c.frame, true), c.rows, c.what);
}

TEST(LinkTransportChain, FramesWithoutDetailsGiveTheirLayerRows) {
    qmx::testing::DecoderChain chain(kAllPlugins);
    for (const ChainCase &c : SummaryCases()) ExpectRows(Decode(chain, c.frame, false), c.rows, c.what);
}

// The port probe above the transport layer shows the keys handed on: the
// TFTP server's answers from a new port still name port 69.
TEST(LinkTransportChain, TransportLayersHandTheServicePortOnAcrossTheUdpPortTable) {
    qmx::testing::DecoderChain chain({"qpdetnt", "qpdip", "qpdtcp", "qpdudp", lt::PluginFile("lt_port_probe")});
    ASSERT_EQ(chain.entryCount(), 6);
    struct {
        std::string_view frame;
        const char *probe;
        int32_t offset;
        int32_t length;
    } const steps[] = {
        {lt::kUdpTftpRequest, "PROBE  key 69  alt 1500  space UDP Port", 42, 18},
        {lt::kUdpTftpData, "PROBE  key 69  alt 1500  space UDP Port", 42, 18},
        {lt::kUdpTftpAck, "PROBE  key 69  alt 2100  space UDP Port", 42, 18},
        {lt::kTcpSynToTelnet, "PROBE  key 23  alt 1025  space TCP Port", 58, 2},
        {lt::kTcpSynAckFromTelnet, "PROBE  key 23  alt 1025  space TCP Port", 58, 2},
        {lt::kTcpHttpData, "PROBE  key 80  alt 3050  space TCP Port", 54, 18},
    };
    for (const auto &step : steps) {
        std::vector<Row> rows = Decode(chain, step.frame, false);
        ASSERT_EQ(rows.size(), 4u) << step.probe;
        // Level 5 nests under the transport row.
        EXPECT_EQ(rows[3].depth, 3) << step.probe;
        EXPECT_EQ(rows[3].image, 5) << step.probe;
        EXPECT_EQ(rows[3].text, step.probe);
        EXPECT_EQ(qmx::PackedOffset(rows[3].itemData), step.offset) << step.probe;
        EXPECT_EQ(qmx::PackedLength(rows[3].itemData), step.length) << step.probe;
    }
}

// Every prefix of every sample frame through the whole chain with details:
// each row covers bytes of the frame only, and a whole frame afterwards
// decodes as before (a short frame leaves nothing behind).
TEST(LinkTransportChain, EveryPrefixOfEverySampleFrameKeepsTheChainWorking) {
    qmx::testing::DecoderChain chain(kAllPlugins);
    for (const lt::SampleFrame &sample : lt::kSampleFrames) {
        const auto bytes = Hex(sample.hex);
        for (size_t length = 0; length <= bytes.size(); ++length) {
            const lt::ExactFrame frame(std::span<const uint8_t>(bytes).first(length));
            qmx::testing::RecordingSink sink;
            chain.table().DecodeFrame(sink, qmx::ViewSwitches{}, 1, 0, frame.data(), frame.size(), kRowKey);
            if (length > 0) {
                ASSERT_FALSE(sink.rows.empty()) << sample.name << " cut to " << length;
            }
            for (size_t i = 1; i < sink.rows.size(); ++i) {
                int32_t item = sink.rows[i].itemData;
                ASSERT_LE(qmx::PackedOffset(item) + qmx::PackedLength(item), frame.size())
                    << sample.name << " cut to " << length << ": " << sink.rows[i].text;
            }
        }
    }
    const ChainCase tcp = DetailCases()[3];
    ExpectRows(Decode(chain, tcp.frame, true), tcp.rows, "after the prefixes: " + std::string(tcp.what));
}
