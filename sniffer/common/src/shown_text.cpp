// shown_text.cpp - escaping the terminal controls in outside text.
#include "sniffer/shown_text.h"

#include <langinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sniffer {
namespace {

void Escape(std::string &out, uint8_t byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

bool IsC0OrDelete(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// The length of the well-formed UTF-8 sequence at text[at] and its code
// point, or 0 when the bytes there are not UTF-8.
size_t DecodeUtf8(std::string_view text, size_t at, uint32_t *codePoint) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const uint8_t lead = byte(0);
    size_t length;
    uint32_t value;
    uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
        value = value << 6 | (next & 0x3F);
    }
    *codePoint = value;
    return length;
}

bool IsControlCodePoint(uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string ShownText(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<uint8_t>(text[at]);
        if (byte < 0x80) {
            if (IsC0OrDelete(byte)) Escape(out, byte);
            else out += static_cast<char>(byte);
            ++at;
            continue;
        }
        if (!utf8) {
            if (byte <= 0x9F) Escape(out, byte);
            else out += static_cast<char>(byte);
            ++at;
            continue;
        }
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, at, &codePoint);
        if (length == 0 || IsControlCodePoint(codePoint)) {
            // A control is escaped whole; a byte that is not UTF-8 alone.
            for (size_t i = 0; i < (length == 0 ? 1 : length); ++i) Escape(out, static_cast<uint8_t>(text[at + i]));
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string ShownText(std::string_view text) { return ShownText(text, LocaleIsUtf8()); }

bool LocaleIsUtf8() {
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

} // namespace sniffer
