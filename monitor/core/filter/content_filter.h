// content_filter.h - the monitor's filter settings and the content filter.
//
// FilterSettings holds both filters of the Filter Settings dialog: the
// address filter that the capture service enforces (two hardware and two IP
// addresses) and the content filter that the decode chain applies: a decoder
// name and, optionally, a value that must stand at an offset within that
// decoder's layer. The parsers turn the dialog's address texts into bytes.
//
// Threads: the content filter is consulted during a frame's walk, under the
// decoder table's lock; whoever changes the settings holds that lock too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser_table.h"

namespace qmx {

// The value types of the content filter, as the dialog's list orders them.
enum FilterValueType : int32_t {
    kFilterNoType = -1,
    kFilterByte = 0,
    kFilterWord = 1,
    kFilterDword = 2,
    kFilterString = 3
};

struct FilterSettings {
    int32_t handle;      // the capture library's handle, copied in as the dialog opens
    uint8_t macA[6];     // all zero: not set
    uint8_t macB[6];
    uint8_t ipA[4];      // network order; zero: not set
    uint8_t ipB[4];
    char protocol[64];   // decoder name; empty: no content filter
    char value[32];      // empty: the protocol alone decides
    int32_t valueType;   // FilterValueType
    uint32_t offset;     // from the start of the protocol's layer
};
static_assert(sizeof(FilterSettings) == 128);
static_assert(offsetof(FilterSettings, macA) == 4);
static_assert(offsetof(FilterSettings, macB) == 10);
static_assert(offsetof(FilterSettings, ipA) == 16);
static_assert(offsetof(FilterSettings, ipB) == 20);
static_assert(offsetof(FilterSettings, protocol) == 24);
static_assert(offsetof(FilterSettings, value) == 88);
static_assert(offsetof(FilterSettings, valueType) == 120);
static_assert(offsetof(FilterSettings, offset) == 124);

// Sets the content filter as the dialog's OK does: an empty protocol clears
// it (the value fields keep their contents); otherwise the protocol (cut to
// 63 characters) is stored, and an empty value clears the value, while a
// value (cut to 31 characters) is stored with its type and offset.
void StoreContentFilter(FilterSettings &settings, std::string_view protocol, std::string_view value,
                        int32_t valueType, uint32_t offset);

// Compares decoder names as the content filter does: without regard to
// (ASCII) case.
bool NamesMatch(std::string_view a, std::string_view b);

// 1 when the layer that a decoder named entryName decoded at layerOffset
// must not get a row, else 0.
int ContentFilterRejects(const FilterSettings &settings, std::string_view entryName, int32_t layerOffset,
                         const uint8_t *frame, int32_t frameLength);
// The same for a ParserTable entry, after its successful summary.
int ContentFilterRejects(const FilterSettings &settings, const ParserTable &table, int entryIndex,
                         const uint8_t *frame, int32_t frameLength);

// The content filter as the decode chain's hook; it reads the settings it
// was given each time, so changes apply to the frames decoded after them.
class ContentFilter final : public ContentFilterHook {
public:
    explicit ContentFilter(const FilterSettings &settings) : settings_(settings) {}
    bool Rejects(const ParserTable &table, int entryIndex, const uint8_t *frame,
                 int32_t frameLength) const override;

private:
    const FilterSettings &settings_;
};

// A hardware address field of the dialog: text "00:A0:24:12:34:56" (exactly
// 17 characters, colons at positions 3, 6, 9, 12, 15, hexadecimal pairs)
// replaces the stored address; an empty text clears it. 1 when the stored
// address changed; anything else leaves it unchanged (0).
int ParseMacText(const char *text, uint8_t stored[6]);

// A dotted address to its four bytes: up to four dot-separated decimal parts
// (leading zeros dropped, low eight bits kept) into bytes 0 to 3; missing
// parts leave their bytes 0.
std::array<uint8_t, 4> ParseDottedAddress(const char *text);

// An IP address field of the dialog: a non-empty text whose address is zero
// is ignored; otherwise a different address is stored; an empty text clears
// a stored address. 1 when the stored address changed.
int ParseIpField(const char *text, uint8_t stored[4]);

} // namespace qmx
