// print_layout.h - the printed packet listing laid out without a device:
// the rows of the tree in display order, each indented by its depth, for
// the frames whose numbers lie in the chosen range, as placements of text
// on numbered pages. The window's printing and qmxdump's PDF output only
// draw these placements.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "row_store.h"

namespace qmx {

// Printer units: the font's cell height, the first line's y on every page,
// the x of a top-level row and the indent per level.
inline constexpr int32_t kPrintFontHeight = 48;
inline constexpr int32_t kPrintTop = 88;
inline constexpr int32_t kPrintLeft = 32;
inline constexpr int32_t kPrintIndent = 60;
inline constexpr const char *kPrintDocumentName = "QmxPrint";

// The distance from one line to the next: the font's height with its
// internal and external leading, and 4 units more.
constexpr int32_t PrintLineAdvance(int32_t height, int32_t internalLeading, int32_t externalLeading) {
    return height + internalLeading + externalLeading + 4;
}

struct PrintMetrics {
    int32_t top = kPrintTop;
    int32_t left = kPrintLeft;
    int32_t indent = kPrintIndent;
    int32_t lineAdvance = 0;
    int32_t pageHeight = 0; // no line starts at or below it
};

// Frame numbers, both ends included.
struct PrintRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

struct PrintPlacement {
    uint32_t page = 0; // from 1
    int32_t x = 0;
    int32_t y = 0;     // top of the text's line
    std::string text;
    bool operator==(const PrintPlacement &) const = default;
};

struct PrintLayout {
    std::vector<PrintPlacement> placements;
    uint32_t pages = 0; // pages that hold at least one row
};

// The frame number (sequence) of the frame a top-level row's key names;
// false when the frame cannot be read any more.
using FrameNumberLookup = std::function<bool(int32_t key, uint32_t *sequence)>;

// The range the print dialog offers: the frame numbers of the first
// top-level row and of the top-level row of the row inserted last. False
// for an empty tree (or frames that cannot be read), with the range 0 to 0.
bool InitialPrintRange(const RowStore &rows, const FrameNumberLookup &frameNumber, PrintRange *range);

// Walks the published rows in display order. A top-level row's frame number
// becomes the current one (a frame that cannot be read keeps the number of
// the row before); rows of frames in the range are placed at left + indent
// x depth, one line advance apart; rows outside it take no space. A page
// ends before a line would start at or below pageHeight; the walk stops at
// the first row of a frame above the range.
PrintLayout LayOutPrint(const RowStore &rows, const FrameNumberLookup &frameNumber, const PrintRange &range,
                        const PrintMetrics &metrics);

// The print dialog's wording: its page-range choice reads kPacketRangeText,
// and in the text of its "all" choice everything from the word "pages" on
// becomes "packets" (a text without that word gets " packets" added).
inline constexpr const char *kPacketRangeText = "&Packets";
std::string AllPacketsText(std::string_view allText);

} // namespace qmx
