// hex_view.cpp - the hex dump text, its highlight ranges and the text view
// of a payload.
#include "hex_view.h"

#include <algorithm>
#include <cstdio>

namespace qmx {

std::string HexDumpText(std::span<const uint8_t> frame) {
    std::string text;
    const size_t lines = (frame.size() + 15) / 16;
    text.reserve(lines * kHexLineChars + 1);
    char line[kHexLineChars + 8];
    for (size_t start = 0; start < frame.size(); start += 16) {
        const size_t run = std::min<size_t>(16, frame.size() - start);
        int at = std::snprintf(line, sizeof line, "%04lX  ", static_cast<unsigned long>(start & 0xFFFF));
        for (size_t i = 0; i < 16; ++i) {
            if (i < run)
                at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "%02X ", frame[start + i]);
            else
                at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "   ");
        }
        line[at++] = ' ';
        for (size_t i = 0; i < run; ++i) {
            const uint8_t c = frame[start + i];
            line[at++] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
        }
        line[at++] = '\r';
        line[at++] = '\n';
        text.append(line, static_cast<size_t>(at));
    }
    return text;
}

std::vector<CharRange> HighlightRanges(uint32_t offset, uint32_t length) {
    std::vector<CharRange> ranges;
    if (offset == 0 && length == 0) return ranges;
    const uint64_t a = offset;
    const uint64_t end = a + length;
    const uint64_t firstLine = a / 16;
    const uint64_t lastLine = end / 16;
    for (uint64_t i = firstLine; i <= lastLine; ++i) {
        const uint64_t d = kHexLineChars * i;
        const uint64_t from = d + 6 + (i == firstLine ? 3 * (a % 16) : 0);
        const uint64_t to = d + 5 + 3 * (i == lastLine ? end % 16 : 16);
        if (to <= from || to > UINT32_MAX) continue;
        ranges.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
    }
    return ranges;
}

std::string TextFromOffset(std::span<const uint8_t> frame, uint32_t offset) {
    if (offset >= frame.size()) return {};
    auto rest = frame.subspan(offset);
    auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
    return std::string(rest.begin(), zero);
}

} // namespace qmx
