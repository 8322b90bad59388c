// address_filter.cpp - matching a frame's addresses against the filter items.
#include "address_filter.h"

#include <algorithm>
#include <cstring>

#include "frame_reader.h"

namespace sniffer {
namespace {

template <size_t N>
bool IsSet(const std::array<uint8_t, N> &address) {
    return std::any_of(address.begin(), address.end(), [](uint8_t b) { return b != 0; });
}

template <size_t N>
bool Matches(const std::array<uint8_t, N> &item, std::span<const uint8_t> bytes) {
    return IsSet(item) && bytes.size() == N && std::equal(item.begin(), item.end(), bytes.begin());
}

constexpr int64_t kEthernetDestination = 0;
constexpr int64_t kEthernetSource = 6;
constexpr int64_t kEthertype = 12;
constexpr uint16_t kEthertypeIpv4 = 0x0800;
constexpr int64_t kIpSource = 14 + 12;
constexpr int64_t kIpDestination = 14 + 16;

} // namespace

bool AddressFilter::Apply(const FilterRequest &request) {
    switch (request.which) {
    case FILTER_BIT_MAC_A: std::memcpy(macA_.data(), request.macA, macA_.size()); return true;
    case FILTER_BIT_MAC_B: std::memcpy(macB_.data(), request.macB, macB_.size()); return true;
    case FILTER_BIT_IP_A: std::memcpy(ipA_.data(), request.ipA, ipA_.size()); return true;
    case FILTER_BIT_IP_B: std::memcpy(ipB_.data(), request.ipB, ipB_.size()); return true;
    default: return false;
    }
}

uint32_t AddressFilter::items() const {
    return (IsSet(macA_) ? FILTER_BIT_MAC_A : 0) | (IsSet(macB_) ? FILTER_BIT_MAC_B : 0) |
           (IsSet(ipA_) ? FILTER_BIT_IP_A : 0) | (IsSet(ipB_) ? FILTER_BIT_IP_B : 0);
}

bool AddressFilter::Passes(std::span<const uint8_t> frame) const {
    if (passesAll()) return true;
    qmx::FrameReader reader(frame.data(), static_cast<int32_t>(std::min<size_t>(frame.size(), INT32_MAX)));
    for (int64_t offset : {kEthernetDestination, kEthernetSource}) {
        auto mac = reader.bytes(offset, 6);
        if (Matches(macA_, mac) || Matches(macB_, mac)) return true;
    }
    if (reader.u16be(kEthertype) != kEthertypeIpv4) return false;
    for (int64_t offset : {kIpSource, kIpDestination}) {
        auto ip = reader.bytes(offset, 4);
        if (Matches(ipA_, ip) || Matches(ipB_, ip)) return true;
    }
    return false;
}

} // namespace sniffer
