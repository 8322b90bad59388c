// ipv6_text.cpp - the compressed text form of IPv6 addresses, written digit
// by digit (no formatting call per group: summaries show two addresses per
// frame).
#include "ipv6_text.h"

#include <cstdio>

namespace qmx {

namespace {

char *PutGroup(char *out, unsigned group) {
    static constexpr char kDigits[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        unsigned digit = (group >> shift) & 0xFu;
        if (digit != 0 || started || shift == 0) {
            *out++ = kDigits[digit];
            started = true;
        }
    }
    return out;
}

} // namespace

const char *Ipv6Text(std::span<const uint8_t, 16> address, char (&text)[kIpv6TextSize]) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = static_cast<unsigned>(address[2 * i] << 8 | address[2 * i + 1]);
    bool mapped = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 && groups[4] == 0 &&
                  groups[5] == 0xFFFF;
    const int shown = mapped ? 6 : 8;
    // The longest run of zero groups (two at least), the first of equal runs.
    int bestStart = -1, bestLength = 1;
    for (int i = 0; i < shown;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < shown && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    char *out = text;
    for (int i = 0; i < shown; ++i) {
        if (i == bestStart) {
            *out++ = ':';
            *out++ = ':';
            i += bestLength - 1;
            continue;
        }
        if (i != 0 && out[-1] != ':') *out++ = ':';
        out = PutGroup(out, groups[i]);
    }
    *out = '\0';
    if (mapped) {
        if (out[-1] != ':') *out++ = ':';
        std::snprintf(out, static_cast<size_t>(text + kIpv6TextSize - out), "%u.%u.%u.%u", address[12], address[13],
                      address[14], address[15]);
    }
    return text;
}

} // namespace qmx
