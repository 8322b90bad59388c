// short_frame_test.cpp - frames cut short: every prefix of every sample frame
// through every entry (run under AddressSanitizer, which reports any read
// past the frame), and what a short layer gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chain_fixture.h"
#include "plugin_entries.h"
#include "sample_frames.h"

namespace {

// What every answer must hold, whatever the frame: a layer inside the frame,
// key lengths that fit, a terminated text, lines that describe bytes present.
void CheckSummary(const SummaryResult &r, int32_t frameLength, int32_t offset, const std::string &where) {
    ASSERT_EQ(r.offset, offset) << where;
    ASSERT_GE(r.headerLength, 0) << where;
    ASSERT_LE(r.offset + r.headerLength, std::max(frameLength, offset)) << where;
    ASSERT_GE(r.nextKeyLength, 0) << where;
    ASSERT_LE(r.nextKeyLength, QMX_KEY_SIZE) << where;
    ASSERT_GE(r.nextAltKeyLength, 0) << where;
    ASSERT_LE(r.nextAltKeyLength, QMX_KEY_SIZE) << where;
    ASSERT_LE(r.nextKeySpaceLength, QMX_KEY_SIZE) << where;
    ASSERT_NE(std::memchr(r.summary, 0, sizeof r.summary), nullptr) << where;
}

void CheckLines(const lt::LinePool &pool, int32_t count, int32_t need, int32_t frameLength,
                const std::string &where) {
    ASSERT_GE(count, 0) << where;
    ASSERT_LE(count, need) << where;
    for (const lt::Line &line : pool.take(count)) {
        ASSERT_GE(line.offset, 0) << where;
        ASSERT_GE(line.length, 0) << where;
        ASSERT_LE(line.offset + line.length, frameLength) << where << ": " << line.text;
    }
}

} // namespace

TEST(LinkTransportShortFrames, EveryPrefixThroughEveryEntryAtEveryOffset) {
    lt::LinePool pool;
    for (const lt::SampleFrame &sample : lt::kSampleFrames) {
        const auto bytes = qmx::testing::Hex(sample.hex);
        for (size_t length = 0; length <= bytes.size(); ++length) {
            const lt::ExactFrame frame(std::span<const uint8_t>(bytes).first(length));
            for (const lt::DecoderInfo &d : lt::kDecoders) {
                lt::Decoder decoder = lt::FindDecoder(d.plugin, d.tag);
                for (int32_t offset = 0; offset <= frame.size() + 1; ++offset) {
                    std::string where = std::string(sample.name) + " cut to " + std::to_string(length) + ", " +
                                        d.tag + " at " + std::to_string(offset);
                    SummaryResult r;
                    if (decoder.summary(frame.data(), frame.size(), offset, &r) == PARSE_OK)
                        CheckSummary(r, frame.size(), offset, where);
                    int32_t count = QMX_DETAIL_CAPACITY;
                    if (decoder.details(frame.data(), frame.size(), offset, pool.lines(), &count) == PARSE_OK)
                        CheckLines(pool, count, d.need, frame.size(), where);
                }
            }
        }
    }
}

namespace {

// A sample frame cut to a length, with what one decoder gives for it.
struct ShortCase {
    const char *what;
    const char *plugin;
    const char *tag;
    std::string_view frame;
    size_t cutTo;
    int32_t offset;
    ParseStatus summaryStatus;
    const char *summary;     // when PARSE_OK
    int32_t headerLength;    // when PARSE_OK
    int32_t nextKeyLength;   // when PARSE_OK
    ParseStatus detailsStatus;
    int32_t lines;           // lines filled
};

const ShortCase kShortCases[] = {
    // A runt still gets an Ethernet row with what it holds; the chain ends.
    {"Ethernet without its type", "qpdetnt", "Ethernet", lt::kArpRequest, 13, 0, PARSE_OK,
     "  FF:FF:FF:FF:FF:FF  00:1A:2B:3C:4D:5E", 13, 0, PARSE_OK, 0},
    {"Ethernet with a destination only", "qpdetnt", "Ethernet", lt::kArpRequest, 7, 0, PARSE_OK,
     "  FF:FF:FF:FF:FF:FF", 7, 0, PARSE_OK, 0},
    {"empty frame", "qpdetnt", "Ethernet", lt::kArpRequest, 0, 0, PARSE_OK, "", 0, 0, PARSE_OK, 0},
    // Short network and transport headers are not summarised; their details
    // show the fields that are there.
    {"ARP without its target IP", "qpdarp", "ARP", lt::kArpRequest, 41, 14, PARSE_REJECTED, "", 0, 0, PARSE_OK, 8},
    {"ARP with one byte", "qpdarp", "RARP", lt::kRarpRequest, 15, 14, PARSE_REJECTED, "", 0, 0, PARSE_OK, 0},
    {"ARP with nothing after Ethernet", "qpdarp", "ARP", lt::kArpRequest, 14, 14, PARSE_REJECTED, "", 0, 0,
     PARSE_REJECTED, 0},
    {"ARP exactly 28 bytes", "qpdarp", "ARP", lt::kArpRequest, 42, 14, PARSE_OK,
     "ARP  request  Sender IP: 010.000.000.001  Target IP: 010.000.000.002", 28, 0, PARSE_OK, 9},
    {"IP without its destination", "qpdip", "IP", lt::kTcpSynToTelnet, 33, 14, PARSE_REJECTED, "", 0, 0,
     PARSE_OK, 11},
    {"IP with nothing after Ethernet", "qpdip", "IP", lt::kTcpSynToTelnet, 14, 14, PARSE_REJECTED, "", 0, 0,
     PARSE_OK, 0},
    // Options cut off: the layer takes what there is and the chain goes on
    // (to a transport decoder that finds nothing).
    {"IP options cut off", "qpdip", "IP", lt::kIpOptionsUdp, 36, 14, PARSE_OK,
     "IP  src: 010.000.000.001  dest: 010.000.000.002  prot: 17", 22, 1, PARSE_OK, 12},
    {"ICMP without its checksum", "qpdip", "ICMP", lt::kIcmpEchoRequest, 37, 34, PARSE_REJECTED, "", 0, 0,
     PARSE_OK, 0},
    {"ICMP echo without its sequence", "qpdip", "ICMP", lt::kIcmpEchoRequest, 41, 34, PARSE_OK,
     "ICMP  Type: 8  Code: 0  Checksum: F3C8", 7, 0, PARSE_OK, 1},
    {"TCP without its urgent pointer", "qpdtcp", "TCP", lt::kTcpSynToTelnet, 53, 34, PARSE_REJECTED, "", 0, 0,
     PARSE_OK, 8},
    {"TCP options cut off", "qpdtcp", "TCP", lt::kTcpSynToTelnet, 56, 34, PARSE_OK,
     "TCP  src port: 1025  dest port: 23  flags: ----S-", 22, 2, PARSE_OK, 9},
    {"UDP without its checksum", "qpdudp", "UDP", lt::kUdpDns, 41, 34, PARSE_REJECTED, "", 0, 0, PARSE_OK, 3},
};

} // namespace

TEST(LinkTransportShortFrames, ShortLayersAreRejectedOrDecodedAsFarAsTheyGo) {
    for (const ShortCase &c : kShortCases) {
        const auto bytes = qmx::testing::Hex(c.frame);
        ASSERT_LE(c.cutTo, bytes.size()) << c.what;
        const auto frame = std::span(bytes).first(c.cutTo);
        lt::Decoder decoder = lt::FindDecoder(c.plugin, c.tag);
        qmx::testing::SummaryCall summary = qmx::testing::CallSummary(decoder.summary, frame, c.offset);
        ASSERT_EQ(summary.status, c.summaryStatus) << c.what;
        if (c.summaryStatus == PARSE_OK) {
            EXPECT_EQ(summary.text(), c.summary) << c.what;
            EXPECT_EQ(summary.result.headerLength, c.headerLength) << c.what;
            EXPECT_EQ(summary.result.nextKeyLength, c.nextKeyLength) << c.what;
        }
        qmx::testing::DetailsCall details = qmx::testing::CallDetails(decoder.details, frame, c.offset);
        EXPECT_EQ(details.status, c.detailsStatus) << c.what;
        EXPECT_EQ(details.count, c.lines) << c.what;
    }
}
