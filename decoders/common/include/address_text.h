// address_text.h - the address texts of the decoders: IPv4 addresses as
// "%03u.%03u.%03u.%03u" and hardware addresses as "%02X:%02X:...".
// Each returns its text by value in a fixed buffer, so no decoder shares a
// static buffer with another call.
#pragma once

#include <cstdint>
#include <span>

namespace qmx {

struct IpText {
    char text[16];
    const char *c_str() const { return text; }
};
struct MacText {
    char text[18];
    const char *c_str() const { return text; }
};

// The first 4 (or 6) bytes of the span; a shorter span gives an empty text.
IpText FormatIp(std::span<const uint8_t> address);
MacText FormatMac(std::span<const uint8_t> address);

} // namespace qmx
