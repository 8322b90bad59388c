// icmp_packet_test.cpp - echo requests built, replies and router reports
// read, and nothing read past the end of a short message.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "icmp_packet.h"
#include "icmp.h"

namespace pingwerk::icmp {
namespace {

std::vector<uint8_t> IpHeader(uint8_t protocol, uint8_t ttl, std::vector<uint8_t> source) {
    std::vector<uint8_t> header{0x45, 0, 0, 0, 0, 0, 0, 0, ttl, protocol, 0, 0};
    header.insert(header.end(), source.begin(), source.end());
    header.insert(header.end(), {10, 200, 0, 1});
    return header;
}

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST(EchoRequest, CarriesIdentifierSequenceDataAndAValidChecksum) {
    std::vector<uint8_t> packet;
    const std::vector<uint8_t> data(20, 0x50);
    BuildEchoRequest(0x1234, 7, data, packet);
    ASSERT_EQ(packet.size(), 28u);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[4], 0x12);
    EXPECT_EQ(packet[5], 0x34);
    EXPECT_EQ(packet[7], 7);
    EXPECT_EQ(InternetChecksum(packet), 0); // a packet with its checksum sums to zero
}

TEST(Checksum, MatchesTheWorkedExampleOfRfc1071) {
    const std::vector<uint8_t> bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(InternetChecksum(bytes), static_cast<uint16_t>(~0xddf2));
    const std::vector<uint8_t> odd{0x01};
    EXPECT_EQ(InternetChecksum(odd), static_cast<uint16_t>(~0x0100));
}

TEST(DatagramSocket, ReadsAnEchoReply) {
    const std::vector<uint8_t> reply{0, 0, 0xAB, 0xCD, 0x00, 0x09, 0x00, 0x03, 0x50, 0x50};
    Answer answer;
    ASSERT_TRUE(ReadEchoReply(reply, answer));
    EXPECT_EQ(answer.sequence, 3);
    EXPECT_EQ(answer.status, IP_SUCCESS);
    EXPECT_EQ(answer.dataOffset, 8u);
    EXPECT_EQ(answer.dataLength, 2u);
    const std::vector<uint8_t> request{8, 0, 0, 0, 0, 9, 0, 3};
    EXPECT_FALSE(ReadEchoReply(request, answer));
}

TEST(RawSocket, ReadsAReplyWithTheSenderAndTtl) {
    const auto datagram = Join({IpHeader(1, 63, {10, 200, 1, 2}), {0, 0, 0, 0, 0x12, 0x34, 0, 5, 0x50}});
    Answer answer;
    ASSERT_TRUE(ReadRawDatagram(datagram, answer));
    EXPECT_EQ(answer.identifier, 0x1234);
    EXPECT_EQ(answer.sequence, 5);
    EXPECT_EQ(answer.ttl, 63);
    EXPECT_EQ(answer.source, 0x0201C80Au);
    EXPECT_EQ(answer.dataLength, 1u);
}

TEST(RawSocket, ReadsATimeExceededReportQuotingOurRequest) {
    const auto quoted = Join({IpHeader(1, 1, {10, 200, 0, 1}), {8, 0, 0, 0, 0x12, 0x34, 0, 6}});
    const auto datagram = Join({IpHeader(1, 64, {10, 200, 0, 254}), {11, 0, 0, 0, 0, 0, 0, 0}, quoted});
    Answer answer;
    ASSERT_TRUE(ReadRawDatagram(datagram, answer));
    EXPECT_EQ(answer.status, IP_TTL_EXPIRED_TRANSIT);
    EXPECT_EQ(answer.identifier, 0x1234);
    EXPECT_EQ(answer.sequence, 6);
    EXPECT_EQ(answer.source, 0xFE00C80Au);
    EXPECT_EQ(answer.dataLength, 0u);
}

TEST(RawSocket, RefusesEveryCutOfAReport) {
    const auto quoted = Join({IpHeader(1, 1, {10, 200, 0, 1}), {8, 0, 0, 0, 0x12, 0x34, 0, 6}});
    const auto datagram = Join({IpHeader(1, 64, {10, 200, 0, 254}), {3, 1, 0, 0, 0, 0, 0, 0}, quoted});
    Answer answer;
    ASSERT_TRUE(ReadRawDatagram(datagram, answer));
    EXPECT_EQ(answer.status, IP_DEST_HOST_UNREACHABLE);
    for (size_t length = 0; length < datagram.size(); ++length) {
        const std::vector<uint8_t> cut(datagram.begin(), datagram.begin() + static_cast<long>(length));
        EXPECT_FALSE(ReadRawDatagram(cut, answer)) << "cut at " << length;
    }
}

TEST(RawSocket, IgnoresReportsAboutOtherPacketsAndBadHeaders) {
    // A report quoting a UDP datagram, not an echo request.
    const auto quotedUdp = Join({IpHeader(17, 1, {10, 200, 0, 1}), {0x30, 0x39, 0, 53, 0, 8, 0, 0}});
    Answer answer;
    EXPECT_FALSE(ReadRawDatagram(Join({IpHeader(1, 64, {10, 0, 0, 1}), {11, 0, 0, 0, 0, 0, 0, 0}, quotedUdp}), answer));
    // An IPv6 version nibble, and a header length below 20.
    auto bad = Join({IpHeader(1, 64, {10, 0, 0, 1}), {0, 0, 0, 0, 0, 1, 0, 1}});
    bad[0] = 0x65;
    EXPECT_FALSE(ReadRawDatagram(bad, answer));
    bad[0] = 0x44;
    EXPECT_FALSE(ReadRawDatagram(bad, answer));
}

struct ReportCase {
    uint8_t type;
    uint8_t code;
    uint32_t status;
};

class Reports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Reports, MapToTheirStatus) {
    EXPECT_EQ(ReportStatus(GetParam().type, GetParam().code), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Reports,
    ::testing::Values(ReportCase{3, 0, IP_DEST_NET_UNREACHABLE}, ReportCase{3, 1, IP_DEST_HOST_UNREACHABLE},
                      ReportCase{3, 2, IP_DEST_PROT_UNREACHABLE}, ReportCase{3, 3, IP_DEST_PORT_UNREACHABLE},
                      ReportCase{3, 4, IP_PACKET_TOO_BIG}, ReportCase{3, 5, IP_BAD_ROUTE},
                      ReportCase{3, 6, IP_DEST_NET_UNREACHABLE}, ReportCase{3, 7, IP_DEST_HOST_UNREACHABLE},
                      ReportCase{3, 13, IP_DEST_HOST_UNREACHABLE}, ReportCase{4, 0, IP_SOURCE_QUENCH},
                      ReportCase{11, 0, IP_TTL_EXPIRED_TRANSIT}, ReportCase{11, 1, IP_TTL_EXPIRED_REASSEM},
                      ReportCase{12, 0, IP_PARAM_PROBLEM}));

TEST(SendErrors, NameTheirStatusOrStaySystemErrors) {
    EXPECT_EQ(SendErrorStatus(ENETUNREACH), IP_DEST_NET_UNREACHABLE);
    EXPECT_EQ(SendErrorStatus(EHOSTUNREACH), IP_DEST_HOST_UNREACHABLE);
    EXPECT_EQ(SendErrorStatus(EMSGSIZE), IP_PACKET_TOO_BIG);
    EXPECT_EQ(SendErrorStatus(ENOBUFS), IP_NO_RESOURCES);
    EXPECT_EQ(SendErrorStatus(EACCES), static_cast<uint32_t>(EACCES));
}

} // namespace
} // namespace pingwerk::icmp
