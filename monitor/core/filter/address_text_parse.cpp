// address_text_parse.cpp - the Filter Settings dialog's address texts to
// bytes: hardware addresses "00:A0:24:12:34:56" and dotted IP addresses.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "content_filter.h"
#include "decimal_text.h"

namespace qmx {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One dotted part: leading zeros dropped, then read as a signed decimal
// number; its low eight bits.
uint8_t DottedPart(std::string_view part) {
    size_t zeros = part.find_first_not_of('0');
    return static_cast<uint8_t>(SignedDecimalLow32(zeros == std::string_view::npos ? std::string_view() : part.substr(zeros)));
}

} // namespace

int ParseMacText(const char *text, uint8_t stored[6]) {
    std::string_view t = text != nullptr ? std::string_view(text) : std::string_view();
    if (t.size() == 17) {
        uint8_t address[6];
        for (size_t i = 0; i < 6; ++i) {
            size_t at = 3 * i;
            int high = HexDigit(t[at]);
            int low = HexDigit(t[at + 1]);
            if (high < 0 || low < 0 || (i < 5 && t[at + 2] != ':')) return 0;
            address[i] = static_cast<uint8_t>(high << 4 | low);
        }
        if (std::memcmp(address, stored, 6) == 0) return 0;
        std::memcpy(stored, address, 6);
        return 1;
    }
    if (t.empty() && std::any_of(stored, stored + 6, [](uint8_t b) { return b != 0; })) {
        std::memset(stored, 0, 6);
        return 1;
    }
    return 0;
}

std::array<uint8_t, 4> ParseDottedAddress(const char *text) {
    std::array<uint8_t, 4> address{};
    std::string_view rest = text != nullptr ? std::string_view(text) : std::string_view();
    // Split at up to three dots; whatever follows the third stays in part 4.
    for (size_t part = 0; part < 4 && !rest.empty(); ++part) {
        size_t dot = part < 3 ? rest.find('.') : std::string_view::npos;
        address[part] = DottedPart(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return address;
}

int ParseIpField(const char *text, uint8_t stored[4]) {
    bool storedSet = std::any_of(stored, stored + 4, [](uint8_t b) { return b != 0; });
    if (text == nullptr || *text == '\0') {
        if (!storedSet) return 0;
        std::memset(stored, 0, 4);
        return 1;
    }
    std::array<uint8_t, 4> address = ParseDottedAddress(text);
    if (std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; })) return 0;
    if (std::memcmp(address.data(), stored, 4) == 0) return 0;
    std::memcpy(stored, address.data(), 4);
    return 1;
}

} // namespace qmx
