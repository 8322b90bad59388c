// address.cpp - dotted address texts, the numeric half of ParseAddress, and
// masks as prefix lengths.
#include "address.h"

#include "address_internal.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace pingwerk {
namespace {

// The number at the start of a part as decimal conversion reads it (blanks,
// a sign, digits; 0 when there are none), clamped to the range of a long.
long PartNumber(const std::string &part) {
    errno = 0;
    return std::strtol(part.c_str(), nullptr, 10);
}

// Drops each "0" that is followed by a digit at the start of a part.
std::string WithoutLeadingZeros(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool partStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (partStart && c == '0' && i + 1 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            continue;
        }
        partStart = c == '.';
        out.push_back(c);
    }
    return out;
}

// Calls visit(octet, number) for each part of dotted text as ParseAddress
// reads it: leading zeros dropped, the first three parts ending at a dot,
// the fourth the rest; missing parts are not visited.
template <typename Visit>
void ForEachPart(std::string_view text, Visit visit) {
    const std::string copy = WithoutLeadingZeros(text);
    size_t start = 0;
    for (int octet = 0; octet < 4 && start <= copy.size(); ++octet) {
        size_t end = octet < 3 ? copy.find('.', start) : std::string::npos;
        if (end == std::string::npos) {
            end = copy.size();
        }
        visit(octet, PartNumber(copy.substr(start, end - start)));
        if (end == copy.size()) {
            break;
        }
        start = end + 1;
    }
}

} // namespace

AddressText FormatAddress(uint32_t address) {
    AddressText out{};
    std::snprintf(out.text, sizeof out.text, "%u.%u.%u.%u", address & 0xFFu, (address >> 8) & 0xFFu,
                  (address >> 16) & 0xFFu, (address >> 24) & 0xFFu);
    return out;
}

uint32_t ParseDottedAddress(std::string_view text) {
    uint32_t address = 0;
    ForEachPart(text, [&address](int octet, long number) {
        address |= (static_cast<uint32_t>(static_cast<unsigned long>(number)) & 0xFFu) << (8 * octet);
    });
    return address;
}

bool DottedOctetsInRange(std::string_view text) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) {
        return true;
    }
    bool inRange = true;
    ForEachPart(text, [&inRange](int, long number) { inRange = inRange && number >= 0 && number <= 255; });
    return inRange;
}

uint32_t MaskOfPrefix(unsigned prefixLength) {
    const uint32_t hostOrder = prefixLength == 0 ? 0 : ~uint32_t{0} << (32 - std::min(prefixLength, 32u));
    return htonl(hostOrder);
}

int PrefixOfMask(uint32_t mask) {
    const int prefix = __builtin_popcount(ntohl(mask));
    return MaskOfPrefix(static_cast<unsigned>(prefix)) == mask ? prefix : -1;
}

uint32_t ParseAddress(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (!std::isdigit(static_cast<unsigned char>(text.front()))) {
        return ResolveHostName(text);
    }
    return ParseDottedAddress(text);
}

} // namespace pingwerk
