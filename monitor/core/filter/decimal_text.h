// decimal_text.h - the signed decimal reading that the filter texts share.
#pragma once

#include <cstdint>
#include <string_view>

namespace qmx {

// Reads a signed decimal number as the C library's atoi family does:
// leading white space and a sign allowed, reading stops at the first
// non-digit, no digits give 0. Returns the number's low 32 bits, which is
// all the filter texts use, so an overlong number cannot overflow.
inline uint32_t SignedDecimalLow32(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    return negative ? 0u - value : value;
}

} // namespace qmx
