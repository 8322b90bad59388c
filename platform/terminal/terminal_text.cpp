// terminal_text.cpp - terminal controls in outside text: UTF-8 decoding just
// far enough to find them, masking and escaping.
#include "zephrane/terminal_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zephrane::terminal {
namespace {

bool IsSingleByteControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at the start of text, 0 when
// it does not start with one (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF).
size_t WellFormedLength(std::string_view text) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = at(0);
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (!IsContinuation(at(i))) return 0;
    return length;
}

uint32_t CodePoint(std::string_view text, size_t length) {
    auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    static constexpr uint32_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t value = at(0) & kLeadMask[length];
    for (size_t i = 1; i < length; ++i) value = value << 6 | (at(i) & 0x3F);
    return value;
}

bool IsControlCodePoint(uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool NamesUtf8(const char *locale) {
    // "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro": the codeset after the dot.
    const char *dot = std::strchr(locale, '.');
    if (dot == nullptr) return false;
    char codeset[8] = {};
    size_t n = 0;
    for (const char *p = dot + 1; *p != '\0' && *p != '@' && n < sizeof codeset - 1; ++p) {
        if (*p == '-' || *p == '_') continue;
        codeset[n++] = static_cast<char>(*p | 0x20);
    }
    return std::strcmp(codeset, "utf8") == 0;
}

} // namespace

bool Utf8Locale() {
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0') return NamesUtf8(value);
    }
    return false;
}

Unit NextUnit(std::string_view text, bool utf8) {
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) return {1, IsSingleByteControl(first)};
    if (!utf8) return {1, first <= 0x9F};
    if (size_t length = WellFormedLength(text); length > 0)
        return {length, IsControlCodePoint(CodePoint(text, length))};
    // A byte of no well-formed character: a stray C1 byte is still one.
    return {1, first <= 0x9F};
}

bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

namespace {

// Whether any of the eight bytes of word is below 20, from 80 up, or 7F.
// The subtractions borrow across bytes only from a byte that is below 20 or
// 7F itself, so the answer for the word as a whole is exact.
bool HoldsNonPrintable(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t belowBlank = word - 0x20 * kOnes;
    const uint64_t del = word ^ (0x7F * kOnes);
    const uint64_t isDel = (del - kOnes) & ~del;
    return ((belowBlank | word | isDel) & kHigh) != 0;
}

} // namespace

bool CopyPrintableAscii(char *to, std::string_view text) {
    const char *from = text.data();
    const size_t n = text.size();
    if (n < 8) {
        bool printable = true;
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(from[i]);
            printable = printable && c >= 0x20 && c < 0x7F;
            to[i] = from[i];
        }
        return printable;
    }
    uint64_t word, seen = 0;
    for (size_t at = 0; at + 8 <= n; at += 8) {
        std::memcpy(&word, from + at, 8);
        std::memcpy(to + at, &word, 8);
        seen |= HoldsNonPrintable(word) ? 1 : 0;
    }
    // The last eight bytes, overlapping words already copied.
    std::memcpy(&word, from + n - 8, 8);
    std::memcpy(to + n - 8, &word, 8);
    return (seen | (HoldsNonPrintable(word) ? 1 : 0)) == 0;
}

size_t MaskControls(char *text, size_t length, bool utf8) {
    size_t read = 0, written = 0;
    while (read < length) {
        Unit unit = NextUnit(std::string_view(text + read, length - read), utf8);
        if (unit.control) {
            text[written++] = '.';
        } else {
            std::memmove(text + written, text + read, unit.length);
            written += unit.length;
        }
        read += unit.length;
    }
    return written;
}

void AppendEscaped(std::string &out, std::string_view text, bool utf8, bool keepNewlines) {
    while (!text.empty()) {
        Unit unit = NextUnit(text, utf8);
        if (!unit.control || (keepNewlines && text[0] == '\n')) {
            out.append(text.substr(0, unit.length));
        } else {
            char escape[16];
            if (unit.length == 1)
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[0]));
            else
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(CodePoint(text, unit.length)));
            out += escape;
        }
        text.remove_prefix(unit.length);
    }
}

std::string Escaped(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, utf8);
    return out;
}

std::string Escaped(std::string_view text) { return Escaped(text, Utf8Locale()); }

} // namespace zephrane::terminal
