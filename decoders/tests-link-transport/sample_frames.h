// sample_frames.h - real Ethernet frames for the tests of the link, network
// and transport decoders, as hex (checked with tshark: well-formed, good
// checksums). Hosts: 10.0.0.1 at 00:1a:2b:3c:4d:5e, 10.0.0.2 at
// 00:1a:2b:3c:4d:5f.
#pragma once

#include <array>
#include <string_view>

namespace lt {

// ARP request: 10.0.0.1 (00:1a:2b:3c:4d:5e) asks for 10.0.0.2, padded to 60 bytes.
inline constexpr std::string_view kArpRequest =
    "ff ff ff ff ff ff 00 1a 2b 3c 4d 5e 08 06 00 01 08 00 06 04 00 01 00 1a 2b 3c 4d 5e 0a 00 00 01"
    "00 00 00 00 00 00 0a 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// ARP reply: 10.0.0.2 is at 00:1a:2b:3c:4d:5f.
inline constexpr std::string_view kArpReply =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 06 00 01 08 00 06 04 00 02 00 1a 2b 3c 4d 5f 0a 00 00 02"
    "00 1a 2b 3c 4d 5e 0a 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// RARP request (operation 3) of 00:1a:2b:3c:4d:5e for its own address.
inline constexpr std::string_view kRarpRequest =
    "ff ff ff ff ff ff 00 1a 2b 3c 4d 5e 80 35 00 01 08 00 06 04 00 03 00 1a 2b 3c 4d 5e 00 00 00 00"
    "00 1a 2b 3c 4d 5e 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// ICMP echo request 10.0.0.1 -> 10.0.0.2, identifier 1234h, sequence 1, 32 data bytes.
inline constexpr std::string_view kIcmpEchoRequest =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 3c 4d 2e 40 00 40 01 d9 90 0a 00 00 01 0a 00"
    "00 02 08 00 f3 c8 12 34 00 01 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25"
    "26 27 28 29 2a 2b 2c 2d 2e 2f";

// The echo reply to it.
inline constexpr std::string_view kIcmpEchoReply =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 3c 8a 11 00 00 40 01 dc ad 0a 00 00 02 0a 00"
    "00 01 00 00 fb c8 12 34 00 01 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25"
    "26 27 28 29 2a 2b 2c 2d 2e 2f";

// Destination unreachable, code 3 (port), quoting the TFTP request below.
inline constexpr std::string_view kIcmpPortUnreachable =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 38 01 01 00 00 40 01 65 c2 0a 00 00 02 0a 00"
    "00 01 03 03 ad 4d 00 00 00 00 45 00 00 29 33 44 40 00 40 11 f3 7d 0a 00 00 01 0a 00 00 02 05 dc"
    "00 45 00 15 49 79";

// ICMP type 7 (unassigned), padded to 60 bytes.
inline constexpr std::string_view kIcmpType7 =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 1c 01 02 00 00 40 01 65 dd 0a 00 00 02 0a 00"
    "00 01 07 00 f8 ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// Time exceeded in transit (type 11, code 0) from the router 10.0.0.254.
inline constexpr std::string_view kIcmpTimeExceeded =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 38 01 03 00 00 40 01 64 c4 0a 00 00 fe 0a 00"
    "00 01 0b 00 a5 50 00 00 00 00 45 00 00 29 33 44 40 00 40 11 f3 7d 0a 00 00 01 0a 00 00 02 05 dc"
    "00 45 00 15 49 79";

// Redirect for host (type 5, code 1) to 10.0.0.3.
inline constexpr std::string_view kIcmpRedirectHost =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 38 01 04 00 00 40 01 64 c3 0a 00 00 fe 0a 00"
    "00 01 05 01 a1 4c 0a 00 00 03 45 00 00 29 33 44 40 00 40 11 f3 7d 0a 00 00 01 0a 00 00 02 05 dc"
    "00 45 00 15 49 79";

// Destination unreachable with code 20, beyond the code table.
inline constexpr std::string_view kIcmpUnreachableCode20 =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 38 01 05 00 00 40 01 65 be 0a 00 00 02 0a 00"
    "00 01 03 14 ad 3c 00 00 00 00 45 00 00 29 33 44 40 00 40 11 f3 7d 0a 00 00 01 0a 00 00 02 05 dc"
    "00 45 00 15 49 79";

// TCP SYN 10.0.0.1:1025 -> 10.0.0.2:23 with an MSS option (data offset 6), padded.
inline constexpr std::string_view kTcpSynToTelnet =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 2c 20 01 40 00 40 06 06 c9 0a 00 00 01 0a 00"
    "00 02 04 01 00 17 0a 1b 2c 3d 00 00 00 00 60 02 20 00 29 b4 00 00 02 04 05 b4 00 00";

// The server's SYN+ACK 23 -> 1025.
inline constexpr std::string_view kTcpSynAckFromTelnet =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 2c 20 02 40 00 40 06 06 c8 0a 00 00 02 0a 00"
    "00 01 00 17 04 01 7f 00 00 01 0a 1b 2c 3e 60 12 40 00 8a a1 00 00 02 04 05 b4 00 00";

// TCP PSH+ACK 3050 -> 80 carrying "GET / HTTP/1.0".
inline constexpr std::string_view kTcpHttpData =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 3a 20 03 40 00 40 06 06 b9 0a 00 00 01 0a 00"
    "00 02 0b ea 00 50 00 00 10 00 00 00 20 00 50 18 72 10 0e ce 00 00 47 45 54 20 2f 20 48 54 54 50"
    "2f 31 2e 30 0d 0a 0d 0a";

// UDP DNS query 5000 -> 53.
inline constexpr std::string_view kUdpDns =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 39 30 01 40 00 40 11 f6 b0 0a 00 00 01 0a 00"
    "00 02 13 88 00 35 00 25 5c a9 ab cd 01 00 00 01 00 00 00 00 00 00 07 65 78 61 6d 70 6c 65 03 63"
    "6f 6d 00 00 01 00 01";

// TFTP read request 1500 -> 69, padded.
inline constexpr std::string_view kUdpTftpRequest =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 29 30 02 40 00 40 11 f6 bf 0a 00 00 01 0a 00"
    "00 02 05 dc 00 45 00 15 49 79 00 01 66 69 6c 65 00 6f 63 74 65 74 00 00 00 00 00 00";

// The TFTP server's data block from its new port 2100 to 1500.
inline constexpr std::string_view kUdpTftpData =
    "00 1a 2b 3c 4d 5e 00 1a 2b 3c 4d 5f 08 00 45 00 00 25 30 03 40 00 40 11 f6 c2 0a 00 00 02 0a 00"
    "00 01 08 34 05 dc 00 11 99 e3 00 03 00 01 68 65 6c 6c 6f 00 00 00 00 00 00 00 00 00";

// The client's acknowledgement 1500 -> 2100.
inline constexpr std::string_view kUdpTftpAck =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 20 30 04 40 00 40 11 f6 c6 0a 00 00 01 0a 00"
    "00 02 05 dc 08 34 00 0c dd be 00 04 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// IP header length 6 (a router-alert option) carrying UDP 1028 -> 161.
inline constexpr std::string_view kIpOptionsUdp =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 46 00 00 22 40 01 40 00 40 11 51 c3 0a 00 00 01 0a 00"
    "00 02 94 04 00 00 04 04 00 a1 00 0a b7 32 30 00 00 00 00 00 00 00 00 00 00 00 00 00";

// A later fragment (offset 185, in 8-byte units) of a UDP datagram.
inline constexpr std::string_view kIpLaterFragment =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 34 50 01 00 b9 40 11 15 fd 0a 00 00 01 0a 00"
    "00 02 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 55 56 57 58 59 5a 5b 5c 5d"
    "5e 5f";

// The first fragment (More Fragments set, offset 0) of a UDP datagram
// 1028 -> 161: it begins with the UDP header.
inline constexpr std::string_view kIpFirstFragment =
    "00 1a 2b 3c 4d 5f 00 1a 2b 3c 4d 5e 08 00 45 00 00 34 50 02 20 00 40 11 f6 b4 0a 00 00 01 0a 00"
    "00 02 04 04 00 a1 00 20 00 00 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 55 56"
    "57 58";

// An IPv6 frame (ethertype 86DD) carrying UDP 546 -> 547.
inline constexpr std::string_view kIpv6 =
    "33 33 00 01 00 02 00 1a 2b 3c 4d 5e 86 dd 60 00 00 00 00 08 11 40 fe 80 00 00 00 00 00 00 00 00"
    "00 00 00 00 00 01 fe 80 00 00 00 00 00 00 00 00 00 00 00 00 00 02 02 22 02 23 00 08 00 00";

struct SampleFrame {
    const char *name;
    std::string_view hex;
};

inline constexpr std::array<SampleFrame, 20> kSampleFrames = {{
    {"ArpRequest", kArpRequest},
    {"ArpReply", kArpReply},
    {"RarpRequest", kRarpRequest},
    {"IcmpEchoRequest", kIcmpEchoRequest},
    {"IcmpEchoReply", kIcmpEchoReply},
    {"IcmpPortUnreachable", kIcmpPortUnreachable},
    {"IcmpType7", kIcmpType7},
    {"IcmpTimeExceeded", kIcmpTimeExceeded},
    {"IcmpRedirectHost", kIcmpRedirectHost},
    {"IcmpUnreachableCode20", kIcmpUnreachableCode20},
    {"TcpSynToTelnet", kTcpSynToTelnet},
    {"TcpSynAckFromTelnet", kTcpSynAckFromTelnet},
    {"TcpHttpData", kTcpHttpData},
    {"UdpDns", kUdpDns},
    {"UdpTftpRequest", kUdpTftpRequest},
    {"UdpTftpData", kUdpTftpData},
    {"UdpTftpAck", kUdpTftpAck},
    {"IpOptionsUdp", kIpOptionsUdp},
    {"IpLaterFragment", kIpLaterFragment},
    {"Ipv6", kIpv6},
}};

} // namespace lt
