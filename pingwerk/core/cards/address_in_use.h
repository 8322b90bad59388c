// address_in_use.h - whether some machine answers at an address, asked with
// one echo request before an adapter takes that address.
#pragma once

#include <cstdint>
#include <span>

#include "icmp.h"

namespace pingwerk {

inline constexpr uint32_t kAddressProbeTimeoutMs = 4000;

// Sends one echo with the 20 bytes "12345678901234567890" and no options.
// 1 when an answer came back: a reply (lastError 0) or a report of a
// failure other than the time-out (lastError its status); 0 when the
// request timed out or no handle could be had. A host-unreachable that this
// machine reports itself (no neighbour answered for the address: the
// report names no sender, or one of ownAddresses) is the time-out of this
// platform: nobody has the address.
int IsAddressInUse(const IcmpApi &icmp, uint32_t address, uint32_t timeoutMs, uint32_t &lastError,
                   std::span<const uint32_t> ownAddresses = {});

} // namespace pingwerk
