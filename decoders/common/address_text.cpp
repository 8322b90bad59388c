// address_text.cpp - IPv4 and hardware address texts of the decoders.
#include "address_text.h"

#include <cstdio>

namespace qmx {

IpText FormatIp(std::span<const uint8_t> a) {
    IpText t{};
    if (a.size() >= 4) std::snprintf(t.text, sizeof t.text, "%03u.%03u.%03u.%03u", a[0], a[1], a[2], a[3]);
    return t;
}

MacText FormatMac(std::span<const uint8_t> a) {
    MacText t{};
    if (a.size() >= 6)
        std::snprintf(t.text, sizeof t.text, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return t;
}

} // namespace qmx
