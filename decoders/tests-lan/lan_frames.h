// lan_frames.h - hand-made frames for the IPv6, tag and DNS decoder tests:
// Ethernet, 802.1Q/802.1ad tags, IPv6 with extension headers, UDP and TCP
// headers, and DNS messages written field by field.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lan {

using Bytes = std::vector<uint8_t>;

// Appends big-endian fields and raw bytes.
struct Writer {
    Bytes bytes;
    Writer &u8(unsigned v);
    Writer &u16(unsigned v);
    Writer &u32(uint32_t v);
    Writer &raw(const Bytes &b);
    Writer &text(std::string_view t);
    // A domain name in labels ("www.example.com"), ending in the root label.
    Writer &name(std::string_view dotted);
    // A compression pointer to message offset.
    Writer &pointer(unsigned offset);
};

inline constexpr uint8_t kUdp = 17;
inline constexpr uint8_t kTcp = 6;

// fe80::1 and fe80::2 as 16 bytes.
Bytes Address(std::initializer_list<uint16_t> groups);

// Ethernet II (02:00:00:00:00:02 from 02:00:00:00:00:01) with type and payload.
Bytes Ethernet(uint16_t type, const Bytes &payload);
// A 4-byte tag: priority, DEI, id and the inner type, followed by payload.
Bytes Tag(unsigned priority, unsigned dei, unsigned id, uint16_t innerType, const Bytes &payload);
// The fixed IPv6 header (traffic class 0, flow 0, hop limit 64, fe80::1 to
// fe80::2) with next header and the payload after it.
Bytes Ipv6(uint8_t nextHeader, const Bytes &payload);
// An options or routing extension header of 8 * (units + 1) bytes.
Bytes Extension(uint8_t next, unsigned units, const Bytes &rest);
// A fragment header with offset (in 8-byte units) and the more bit.
Bytes Fragment(uint8_t next, unsigned offset, bool more, uint32_t id);
Bytes Udp(uint16_t source, uint16_t destination, const Bytes &payload);
Bytes Tcp(uint16_t source, uint16_t destination, const Bytes &payload);
// A DNS header: id, flags and the four counts.
Writer DnsHeader(uint16_t id, uint16_t flags, unsigned qd, unsigned an, unsigned ns, unsigned ar);

} // namespace lan
