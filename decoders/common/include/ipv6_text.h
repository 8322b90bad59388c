// ipv6_text.h - IPv6 addresses in their standard compressed text form
// (lower-case hexadecimal groups without leading zeros, the longest run of
// two or more zero groups - the first of equal runs - written "::", and an
// IPv4-mapped address with its last 32 bits in dotted decimal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qmx {

// Longest text: eight groups of four digits and seven colons, or the mapped
// form, plus the NUL.
inline constexpr size_t kIpv6TextSize = 46;

// Writes the text of address into text and returns text.
const char *Ipv6Text(std::span<const uint8_t, 16> address, char (&text)[kIpv6TextSize]);

} // namespace qmx
