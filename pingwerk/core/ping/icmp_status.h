// icmp_status.h - the texts of the ICMP status codes, shared by the Ping and
// Traceroute pages and the address change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pingwerk {

constexpr uint32_t kFirstIcmpStatus = 11001;
constexpr uint32_t kLastIcmpStatus = 11050;
constexpr size_t kSystemMessageMax = 512;

// In storage of its own, so that threads may ask at once.
struct StatusText {
    char text[kSystemMessageMax + 1];
    const char *c_str() const { return text; }
};

// The row of the status table; "Unknown error" for a code between 11001 and
// 11050 without one; the system's message (trailing line ends removed, at
// most 512 bytes) for a code outside that range.
StatusText IcmpStatusText(uint32_t code);

} // namespace pingwerk
