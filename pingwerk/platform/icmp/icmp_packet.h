// icmp_packet.h - building echo requests and reading what comes back, free of
// sockets: an echo reply or a router's report, with the request it answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pingwerk::icmp {

constexpr size_t kIcmpHeaderSize = 8;

// An echo request: type 8, code 0, checksum, identifier, sequence, data.
void BuildEchoRequest(uint16_t identifier, uint16_t sequence, std::span<const uint8_t> data,
                      std::vector<uint8_t> &packet);

// The Internet checksum of RFC 1071 over the bytes.
uint16_t InternetChecksum(std::span<const uint8_t> bytes);

// What an incoming ICMP message says about one of our requests.
struct Answer {
    uint16_t identifier = 0; // of the request it answers
    uint16_t sequence = 0;
    uint32_t status = 0;     // IP_SUCCESS for an echo reply, else the report's status
    uint32_t source = 0;     // who sent it (network order), 0 when not known from the bytes
    uint8_t ttl = 0;         // of the message, 0 when not known
    size_t dataOffset = 0;   // echoed data of a reply, within the bytes given
    size_t dataLength = 0;
};

// An ICMP message without its IP header (as a datagram socket delivers it);
// false when it is no echo reply.
bool ReadEchoReply(std::span<const uint8_t> message, Answer &answer);

// A whole IP datagram (as a raw socket delivers it): an echo reply, or a
// report whose quoted packet is one of our echo requests. False otherwise,
// also for anything cut short.
bool ReadRawDatagram(std::span<const uint8_t> datagram, Answer &answer);

// The status of a report of ICMP type and code (3, 4, 11, 12).
uint32_t ReportStatus(uint8_t type, uint8_t code);

// The status for a system error of a send (ENETUNREACH and the like), or
// the error itself when no status matches.
uint32_t SendErrorStatus(int error);

} // namespace pingwerk::icmp
