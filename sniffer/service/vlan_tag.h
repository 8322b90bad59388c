// vlan_tag.h - the VLAN tag of a received frame. The kernel takes the outer
// 802.1Q or 802.1ad tag out of a frame before a packet socket sees it and
// hands it over beside the frame (tp_vlan_tci, tp_vlan_tpid); a capture
// delivers frames from their first byte, so the tag goes back in its place
// after the two hardware addresses.
#pragma once

#include <cstdint>
#include <span>

namespace sniffer {

struct VlanTag {
    uint16_t tpid; // 8100 hex (802.1Q) or 88A8 hex (802.1ad)
    uint16_t tci;  // priority, drop eligibility and VLAN id
};

inline constexpr uint16_t kTpid8021Q = 0x8100;
inline constexpr size_t kVlanTagSize = 4;

// Writes the frame with the tag at byte 12 (at its end when it is shorter)
// into out, cut to out.size() bytes; returns the bytes written.
std::span<const uint8_t> RestoreVlanTag(std::span<const uint8_t> frame, VlanTag tag, std::span<uint8_t> out);

} // namespace sniffer
