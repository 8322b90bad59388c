// print_layout.cpp - the printed packet listing's walk, pages and lines.
#include "print_layout.h"

namespace qmx {

namespace {

bool FrameNumberOfRoot(const RowStore &rows, const FrameNumberLookup &frameNumber, bool first, uint32_t *sequence) {
    int32_t key = 0;
    const bool found = first ? rows.FirstRootKey(&key) : rows.LastRootKey(&key);
    return found && frameNumber(key, sequence);
}

} // namespace

bool InitialPrintRange(const RowStore &rows, const FrameNumberLookup &frameNumber, PrintRange *range) {
    PrintRange chosen;
    if (!FrameNumberOfRoot(rows, frameNumber, true, &chosen.first) ||
        !FrameNumberOfRoot(rows, frameNumber, false, &chosen.last)) {
        *range = {};
        return false;
    }
    *range = chosen;
    return true;
}

PrintLayout LayOutPrint(const RowStore &rows, const FrameNumberLookup &frameNumber, const PrintRange &range,
                        const PrintMetrics &metrics) {
    PrintLayout layout;
    // A line advance below 1 would put every line on the first page's top.
    const int32_t advance = metrics.lineAdvance > 0 ? metrics.lineAdvance : 1;
    uint32_t depth = 0;
    RowHandle row = rows.FirstRow(&depth);
    uint32_t current = 0;
    uint32_t page = 0;
    char text[kRowTextSize];
    while (row != kNoRow && current <= range.last) {
        ++page;
        int32_t y = metrics.top;
        while (row != kNoRow && current <= range.last && y < metrics.pageHeight) {
            if (depth == 0) {
                uint32_t sequence = 0;
                if (frameNumber(rows.ItemData(row), &sequence)) current = sequence;
            }
            if (current >= range.first && current <= range.last) {
                rows.CopyText(row, text, sizeof text);
                layout.placements.push_back({page, metrics.left + metrics.indent * static_cast<int32_t>(depth), y, text});
                layout.pages = page;
                y += advance;
            }
            row = rows.NextRow(row, &depth);
        }
        // A page that would not hold a row (the range ended with the page
        // before, or starts beyond the tree) is not counted: no blank sheet.
        if (layout.pages != page) break;
    }
    return layout;
}

std::string AllPacketsText(std::string_view allText) {
    const size_t pages = allText.find("pages");
    if (pages == std::string_view::npos) return std::string(allText) + " packets";
    return std::string(allText.substr(0, pages)) + "packets";
}

} // namespace qmx
