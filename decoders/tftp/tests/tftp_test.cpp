// tftp_test.cpp - the TFTP decoder: registration, the summary and layer
// length of every opcode, strings the datagram cuts off, short frames, and a
// transfer through the chain (which follows the transfer's new ports).
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using namespace std::string_literals;

class TftpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }
    PluginInstance plugin{QPDTFTP_PATH};
};

TEST_F(TftpTest, RegistersPort69) {
    ExpectRegistrations(plugin, {{"TFTP - Trivial File Transfer Protocol", {0x00, 0x45}, "UDP Port", 0, "TFTP"}});
}

struct SummaryCase {
    std::string payload;
    std::string summary;
    int32_t headerLength;
};

TEST_F(TftpTest, SummaryAndLayerLengthOfEachOpcode) {
    const SummaryCase cases[] = {
        {"\0\x01"s "boot.img\0octet\0"s, "TFTP  opcode: 1 - RRQ  file: boot.img  mode: octet", 17},
        {"\0\x02"s "a.txt\0netascii\0"s, "TFTP  opcode: 2 - WRQ  file: a.txt  mode: netascii", 17},
        // Options behind the mode are not part of the header.
        {"\0\x01"s "f\0octet\0tsize\0"s "0\0"s, "TFTP  opcode: 1 - RRQ  file: f  mode: octet", 10},
        {"\0\x03\0\x01"s + std::string(512, 'd'), "TFTP  opcode: 3 - data  block: 1", 516},
        {"\0\x03\xff\xff"s, "TFTP  opcode: 3 - data  block: 65535", 4},
        {"\0\x04\0\x07"s, "TFTP  opcode: 4 - ACK  block: 7", 4},
        {"\0\x04\0\x07\0\0\0\0"s, "TFTP  opcode: 4 - ACK  block: 7", 4}, // padded to a minimum frame
        {"\0\x05\0\x01"s "File not found\0"s, "TFTP  opcode: 5 - error  error: 1 - File not found", 19},
        {"\0\x05\0\x00\0"s, "TFTP  opcode: 5 - error  error: 0 - ", 5},
        {"\0\x05\0\x04"s "Illegal\0\0\0\0"s, "TFTP  opcode: 5 - error  error: 4 - Illegal", 12}, // padded
        {"\0\x01"s "boot.img\0octet\0\0\0"s, "TFTP  opcode: 1 - RRQ  file: boot.img  mode: octet", 17},
        {"\0\x09"s "abc", "TFTP  opcode: 0 - Unknown  ", 5},
        {"\0\x06"s "blksize\0"s "512\0"s, "TFTP  opcode: 0 - Unknown  ", 14}, // option acknowledgement
        {"\0\0"s, "TFTP  opcode: 0 - Unknown  ", 2},
        // Cut off by the end of the frame: the texts stop there, the layer too.
        {"", "TFTP  opcode: 0 - Unknown  ", 0},
        {"\x00"s, "TFTP  opcode: 0 - Unknown  ", 1},
        {"\0\x01"s, "TFTP  opcode: 1 - RRQ  file:   mode: ", 2},
        {"\0\x01"s "boot.im", "TFTP  opcode: 1 - RRQ  file: boot.im  mode: ", 9},
        {"\0\x01"s "a\0oct"s, "TFTP  opcode: 1 - RRQ  file: a  mode: oct", 7},
        {"\0\x05\0\x02"s "Disk", "TFTP  opcode: 5 - error  error: 2 - Disk", 8},
        {"\0\x05\0"s, "TFTP  opcode: 5 - error  ", 3},
        {"\0\x04\0"s, "TFTP  opcode: 4 - ACK  ", 3},
        {"\0\x03"s, "TFTP  opcode: 3 - data  ", 2},
    };
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.payload));
        SummaryCall call = CallSummary(plugin.summary("TFTP"), Behind(c.payload), kPayloadOffset);
        ASSERT_EQ(call.status, PARSE_OK);
        EXPECT_EQ(call.text(), c.summary);
        EXPECT_EQ(call.result.headerLength, c.headerLength);
        EXPECT_EQ(call.result.offset, kPayloadOffset);
        EXPECT_EQ(call.result.nextKeyLength, 0);
    }
}

TEST_F(TftpTest, LongFileNameIsCutAt255Characters) {
    std::string name(300, 'n');
    SummaryCall call = CallSummary(plugin.summary("TFTP"), Behind("\0\x01"s + name + "\0octet\0"s), kPayloadOffset);
    ASSERT_EQ(call.status, PARSE_OK);
    std::string prefix = "TFTP  opcode: 1 - RRQ  file: ";
    EXPECT_EQ(call.text(), prefix + std::string(255 - prefix.size(), 'n'));
    EXPECT_EQ(call.result.headerLength, 2 + 301 + 6);
}

TEST_F(TftpTest, DetailsHaveNoLines) {
    for (int32_t capacity : {0, 200}) {
        DetailsCall call = CallDetails(plugin.details("TFTP"), Behind("\0\x04\0\x01"s), kPayloadOffset, capacity);
        EXPECT_EQ(call.status, PARSE_OK);
        EXPECT_EQ(call.count, 0);
    }
}

TEST_F(TftpTest, EveryPrefixStaysInsideTheFrame) {
    for (const std::string &payload : {"\0\x01"s "boot.img\0octet\0"s, "\0\x05\0\x01"s "File not found\0"s,
                                       "\0\x03\0\x02"s "data", "\0\x04\0\x02"s})
        ExpectSafeOnEveryPrefix(plugin.summary("TFTP"), plugin.details("TFTP"), Behind(payload), kPayloadOffset, 0);
}

// A read request from port 1500, the server's answers from its transfer port
// 1800: the UDP decoder's port table hands the whole transfer to TFTP.
TEST(TftpChainTest, TransferOnNewPortsStaysTftp) {
    DecoderChain chain(TransportChainWith({"qpdtftp"}));
    struct Step {
        std::vector<uint8_t> frame;
        std::string summary;
        int32_t headerLength;
    };
    const Step steps[] = {
        {UdpFrame(1500, 69, "\0\x01"s "boot.img\0octet\0"s), "TFTP  opcode: 1 - RRQ  file: boot.img  mode: octet", 17},
        {UdpFrame(1800, 1500, "\0\x03\0\x01"s + std::string(100, 'd')), "TFTP  opcode: 3 - data  block: 1", 104},
        {UdpFrame(1500, 1800, "\0\x04\0\x01"s), "TFTP  opcode: 4 - ACK  block: 1", 4},
        {UdpFrame(1800, 1500, "\0\x05\0\x03"s "Disk full\0"s), "TFTP  opcode: 5 - error  error: 3 - Disk full", 14},
    };
    for (const Step &step : steps) {
        auto tftp = FindLayer(chain.Decode(step.frame), "TFTP");
        ASSERT_TRUE(tftp) << step.summary;
        EXPECT_EQ(tftp->summary.text, step.summary);
        EXPECT_EQ(qmx::PackedOffset(tftp->summary.itemData), kUdpPayloadAt);
        EXPECT_EQ(qmx::PackedLength(tftp->summary.itemData), step.headerLength);
        EXPECT_TRUE(tftp->details.empty());
    }
}

} // namespace
