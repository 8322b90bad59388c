// vlan_tag.cpp - putting a VLAN tag back into a frame.
#include "vlan_tag.h"

#include <algorithm>
#include <cstring>

namespace sniffer {
namespace {

// The tag follows the destination and source hardware addresses.
constexpr size_t kTagOffset = 12;

} // namespace

std::span<const uint8_t> RestoreVlanTag(std::span<const uint8_t> frame, VlanTag tag, std::span<uint8_t> out) {
    const uint8_t bytes[kVlanTagSize] = {static_cast<uint8_t>(tag.tpid >> 8), static_cast<uint8_t>(tag.tpid),
                                         static_cast<uint8_t>(tag.tci >> 8), static_cast<uint8_t>(tag.tci)};
    const size_t head = std::min({frame.size(), kTagOffset, out.size()});
    std::memcpy(out.data(), frame.data(), head);
    size_t at = head;
    const size_t tagBytes = std::min(kVlanTagSize, out.size() - at);
    std::memcpy(out.data() + at, bytes, tagBytes);
    at += tagBytes;
    const size_t rest = std::min(frame.size() - head, out.size() - at);
    std::memcpy(out.data() + at, frame.data() + head, rest);
    return out.first(at + rest);
}

} // namespace sniffer
