// content_filter.cpp - the content filter: which decoded layers get rows
// when a protocol (and optionally a value at an offset in its layer) is set.
#include "content_filter.h"

#include <algorithm>
#include <cstring>

#include "decimal_text.h"
#include "frame_reader.h"

namespace qmx {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Field(const char *text, size_t size) { return {text, strnlen(text, size)}; }

void CopyField(char *field, size_t size, std::string_view text) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace

bool NamesMatch(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

void StoreContentFilter(FilterSettings &settings, std::string_view protocol, std::string_view value,
                        int32_t valueType, uint32_t offset) {
    if (protocol.empty()) {
        settings.protocol[0] = '\0';
        return;
    }
    CopyField(settings.protocol, sizeof settings.protocol, protocol);
    if (value.empty()) {
        settings.value[0] = '\0';
        return;
    }
    CopyField(settings.value, sizeof settings.value, value);
    settings.valueType = valueType;
    settings.offset = offset;
}

int ContentFilterRejects(const FilterSettings &settings, std::string_view entryName, int32_t layerOffset,
                         const uint8_t *frame, int32_t frameLength) {
    std::string_view protocol = Field(settings.protocol, sizeof settings.protocol);
    if (protocol.empty()) return 0;
    // With a content filter set, every layer of another protocol is hidden.
    if (!NamesMatch(entryName, protocol)) return 1;
    std::string_view value = Field(settings.value, sizeof settings.value);
    if (value.empty()) return 0;
    FrameReader reader(frame, frameLength);
    int64_t position = static_cast<int64_t>(layerOffset) + settings.offset;
    if (position >= reader.length()) return 1;
    uint32_t number = SignedDecimalLow32(value);
    // A comparison that needs bytes beyond the frame fails.
    switch (settings.valueType) {
    case kFilterByte: {
        auto byte = reader.u8(position);
        return byte && *byte == (number & 0xFFu) ? 0 : 1;
    }
    case kFilterWord: {
        auto word = reader.u16be(position);
        return word && *word == (number & 0xFFFFu) ? 0 : 1;
    }
    case kFilterDword: {
        auto dword = reader.u32be(position);
        return dword && *dword == number ? 0 : 1;
    }
    case kFilterString: {
        std::string_view bytes = reader.text(position, static_cast<int64_t>(value.size()));
        return bytes.size() == value.size() && bytes == value ? 0 : 1;
    }
    default:
        return 0;
    }
}

int ContentFilterRejects(const FilterSettings &settings, const ParserTable &table, int entryIndex,
                         const uint8_t *frame, int32_t frameLength) {
    if (entryIndex < 0 || entryIndex >= table.entryCount()) return 1;
    const ParserEntry &entry = table.entry(entryIndex);
    return ContentFilterRejects(settings, Field(entry.name, sizeof entry.name), entry.layerOffset, frame,
                                frameLength);
}

bool ContentFilter::Rejects(const ParserTable &table, int entryIndex, const uint8_t *frame,
                            int32_t frameLength) const {
    return ContentFilterRejects(settings_, table, entryIndex, frame, frameLength) == 1;
}

} // namespace qmx
