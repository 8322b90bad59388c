// lan_frames.cpp - the hand-made frames of the IPv6, tag and DNS tests.
#include "lan_frames.h"

namespace lan {

Writer &Writer::u8(unsigned v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
Writer &Writer::u16(unsigned v) { return u8(v >> 8).u8(v & 0xFF); }
Writer &Writer::u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
Writer &Writer::raw(const Bytes &b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}
Writer &Writer::text(std::string_view t) {
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
}
Writer &Writer::name(std::string_view dotted) {
    while (!dotted.empty()) {
        size_t dot = dotted.find('.');
        std::string_view label = dotted.substr(0, dot);
        u8(static_cast<unsigned>(label.size())).text(label);
        dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
    }
    return u8(0);
}
Writer &Writer::pointer(unsigned offset) { return u16(0xC000 | offset); }

Bytes Address(std::initializer_list<uint16_t> groups) {
    Writer w;
    for (uint16_t g : groups) w.u16(g);
    return w.bytes;
}

Bytes Ethernet(uint16_t type, const Bytes &payload) {
    return Writer().raw({2, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 1}).u16(type).raw(payload).bytes;
}

Bytes Tag(unsigned priority, unsigned dei, unsigned id, uint16_t innerType, const Bytes &payload) {
    return Writer().u16(priority << 13 | dei << 12 | id).u16(innerType).raw(payload).bytes;
}

Bytes Ipv6(uint8_t nextHeader, const Bytes &payload) {
    return Writer()
        .u32(0x60000000)
        .u16(static_cast<unsigned>(payload.size()))
        .u8(nextHeader)
        .u8(64)
        .raw(Address({0xfe80, 0, 0, 0, 0, 0, 0, 1}))
        .raw(Address({0xfe80, 0, 0, 0, 0, 0, 0, 2}))
        .raw(payload)
        .bytes;
}

Bytes Extension(uint8_t next, unsigned units, const Bytes &rest) {
    Writer w;
    w.u8(next).u8(units).raw(rest);
    w.bytes.resize(8 * (units + 1), 0);
    return w.bytes;
}

Bytes Fragment(uint8_t next, unsigned offset, bool more, uint32_t id) {
    return Writer().u8(next).u8(0).u16(offset << 3 | (more ? 1 : 0)).u32(id).bytes;
}

Bytes Udp(uint16_t source, uint16_t destination, const Bytes &payload) {
    return Writer().u16(source).u16(destination).u16(8 + static_cast<unsigned>(payload.size())).u16(0).raw(payload).bytes;
}

Bytes Tcp(uint16_t source, uint16_t destination, const Bytes &payload) {
    return Writer().u16(source).u16(destination).u32(1000).u32(2000).u8(0x50).u8(0x18).u16(8192).u16(0).u16(0).raw(
        payload).bytes;
}

Writer DnsHeader(uint16_t id, uint16_t flags, unsigned qd, unsigned an, unsigned ns, unsigned ar) {
    Writer w;
    w.u16(id).u16(flags).u16(qd).u16(an).u16(ns).u16(ar);
    return w;
}

} // namespace lan
