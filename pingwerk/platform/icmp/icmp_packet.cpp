// icmp_packet.cpp - echo requests out, echo replies and reports in. Every
// read of received bytes goes through the bounds-checked reader below.
#include "icmp_packet.h"

#include <cerrno>

#include "icmp.h"

namespace pingwerk::icmp {
namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kUnreachable = 3;
constexpr uint8_t kSourceQuench = 4;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParameterProblem = 12;

// A view of received bytes whose reads fail instead of running past the end.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool u8(size_t offset, uint8_t &out) const {
        if (offset >= bytes_.size()) {
            return false;
        }
        out = bytes_[offset];
        return true;
    }
    bool u16be(size_t offset, uint16_t &out) const {
        if (offset + 2 > bytes_.size()) {
            return false;
        }
        out = static_cast<uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
        return true;
    }
    // Four bytes as they stand in memory (an address in network order).
    bool raw32(size_t offset, uint32_t &out) const {
        if (offset + 4 > bytes_.size()) {
            return false;
        }
        out = bytes_[offset] | bytes_[offset + 1] << 8 | bytes_[offset + 2] << 16 |
              static_cast<uint32_t>(bytes_[offset + 3]) << 24;
        return true;
    }
    size_t size() const { return bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
};

// The length of the IPv4 header at `offset`, 0 when there is none.
size_t IpHeaderLength(const Reader &in, size_t offset) {
    uint8_t versionAndLength = 0;
    if (!in.u8(offset, versionAndLength) || versionAndLength >> 4 != 4) {
        return 0;
    }
    const size_t length = static_cast<size_t>(versionAndLength & 0x0F) * 4;
    return length >= 20 && offset + length <= in.size() ? length : 0;
}

bool ReadIcmpAt(const Reader &in, size_t at, Answer &answer) {
    uint8_t type = 0;
    uint8_t code = 0;
    if (!in.u8(at, type) || !in.u8(at + 1, code)) {
        return false;
    }
    if (type == kEchoReply) {
        if (!in.u16be(at + 4, answer.identifier) || !in.u16be(at + 6, answer.sequence)) {
            return false;
        }
        answer.status = IP_SUCCESS;
        answer.dataOffset = at + kIcmpHeaderSize;
        answer.dataLength = in.size() - answer.dataOffset;
        return true;
    }
    if (type != kUnreachable && type != kSourceQuench && type != kTimeExceeded &&
        type != kParameterProblem) {
        return false;
    }
    // The report quotes our request: its IP header and first 8 ICMP bytes.
    const size_t quoted = at + kIcmpHeaderSize;
    const size_t quotedHeader = IpHeaderLength(in, quoted);
    uint8_t quotedType = 0;
    if (quotedHeader == 0 || !in.u8(quoted + quotedHeader, quotedType) || quotedType != kEchoRequest ||
        !in.u16be(quoted + quotedHeader + 4, answer.identifier) ||
        !in.u16be(quoted + quotedHeader + 6, answer.sequence)) {
        return false;
    }
    answer.status = ReportStatus(type, code);
    answer.dataOffset = answer.dataLength = 0;
    return true;
}

} // namespace

uint16_t InternetChecksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    if (bytes.size() % 2 != 0) {
        sum += static_cast<uint32_t>(bytes.back() << 8);
    }
    while (sum >> 16 != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(uint16_t identifier, uint16_t sequence, std::span<const uint8_t> data,
                      std::vector<uint8_t> &packet) {
    packet.assign(kIcmpHeaderSize, 0);
    packet[0] = kEchoRequest;
    packet[4] = static_cast<uint8_t>(identifier >> 8);
    packet[5] = static_cast<uint8_t>(identifier);
    packet[6] = static_cast<uint8_t>(sequence >> 8);
    packet[7] = static_cast<uint8_t>(sequence);
    packet.insert(packet.end(), data.begin(), data.end());
    const uint16_t checksum = InternetChecksum(packet);
    packet[2] = static_cast<uint8_t>(checksum >> 8);
    packet[3] = static_cast<uint8_t>(checksum);
}

bool ReadEchoReply(std::span<const uint8_t> message, Answer &answer) {
    const Reader in(message);
    uint8_t type = 0;
    return in.u8(0, type) && type == kEchoReply && ReadIcmpAt(in, 0, answer);
}

bool ReadRawDatagram(std::span<const uint8_t> datagram, Answer &answer) {
    const Reader in(datagram);
    const size_t header = IpHeaderLength(in, 0);
    if (header == 0 || !in.u8(8, answer.ttl) || !in.raw32(12, answer.source)) {
        return false;
    }
    return ReadIcmpAt(in, header, answer);
}

uint32_t ReportStatus(uint8_t type, uint8_t code) {
    switch (type) {
    case kUnreachable:
        switch (code) {
        case 0:  // network
        case 6:  // network unknown
        case 9:  // network administratively prohibited
        case 11: // network for this type of service
            return IP_DEST_NET_UNREACHABLE;
        case 2:
            return IP_DEST_PROT_UNREACHABLE;
        case 3:
            return IP_DEST_PORT_UNREACHABLE;
        case 4:
            return IP_PACKET_TOO_BIG;
        case 5:
            return IP_BAD_ROUTE;
        default: // host, host unknown, isolated, prohibited, precedence
            return IP_DEST_HOST_UNREACHABLE;
        }
    case kSourceQuench:
        return IP_SOURCE_QUENCH;
    case kTimeExceeded:
        return code == 1 ? IP_TTL_EXPIRED_REASSEM : IP_TTL_EXPIRED_TRANSIT;
    case kParameterProblem:
        return IP_PARAM_PROBLEM;
    default:
        return IP_GENERAL_FAILURE;
    }
}

uint32_t SendErrorStatus(int error) {
    switch (error) {
    case ENETUNREACH:
        return IP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH:
        return IP_DEST_HOST_UNREACHABLE;
    case EMSGSIZE:
        return IP_PACKET_TOO_BIG;
    case ENOBUFS:
    case ENOMEM:
        return IP_NO_RESOURCES;
    default:
        return static_cast<uint32_t>(error);
    }
}

} // namespace pingwerk::icmp
