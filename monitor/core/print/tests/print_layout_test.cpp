// print_layout_test.cpp - the printed listing's placements: range, indent,
// line advance, pages, frames that cannot be read, the dialog's range.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "print_layout.h"

namespace qmx {
namespace {

// A tree of frames first to last: each frame one top-level row "F<n>" with
// key 1000 + n, one layer "L<n>" beneath it and, under that, rows down to
// depth 3 ("D2<n>", "D3<n>").
class PrintTree {
public:
    PrintTree(uint32_t first, uint32_t last) {
        for (uint32_t n = first; n <= last; ++n) AddFrame(n);
        rows.Apply(nullptr);
    }
    void AddFrame(uint32_t n) {
        const std::string s = std::to_string(n);
        const int32_t key = static_cast<int32_t>(1000 + n);
        numbers[key] = n;
        RowHandle top = rows.InsertRow(kNoRow, ("F" + s).c_str(), 1, key);
        RowHandle layer = rows.InsertRow(top, ("L" + s).c_str(), 2, PackItemData(0, 14));
        RowHandle d2 = rows.InsertRow(layer, ("D2" + s).c_str(), 0, PackItemData(0, 1));
        rows.InsertRow(d2, ("D3" + s).c_str(), 0, PackItemData(0, 1));
    }
    FrameNumberLookup lookup() {
        return [this](int32_t key, uint32_t *sequence) {
            auto it = numbers.find(key);
            if (it == numbers.end()) return false;
            *sequence = it->second;
            return true;
        };
    }
    RowStore rows;
    std::map<int32_t, uint32_t> numbers;
};

PrintMetrics Metrics(int32_t pageHeight) {
    PrintMetrics m;
    m.lineAdvance = PrintLineAdvance(48, 6, 0);
    m.pageHeight = pageHeight;
    return m;
}

TEST(PrintLayout, LineAdvanceAddsLeadingsAndFour) {
    EXPECT_EQ(PrintLineAdvance(48, 6, 0), 58);
    EXPECT_EQ(PrintLineAdvance(48, 0, 2), 54);
}

TEST(PrintLayout, FramesTenToTwentyOfOneToHundred) {
    PrintTree tree(1, 100);
    // Room for exactly 10 lines a page: y = 88 + 58k below 668.
    const PrintLayout layout = LayOutPrint(tree.rows, tree.lookup(), {10, 20}, Metrics(88 + 58 * 10));
    ASSERT_EQ(layout.placements.size(), 44u); // 11 frames of 4 rows
    EXPECT_EQ(layout.pages, 5u);
    // Frames 1 to 9 take no space: frame 10 starts the first page at its top.
    EXPECT_EQ(layout.placements[0], (PrintPlacement{1, 32, 88, "F10"}));
    EXPECT_EQ(layout.placements[1], (PrintPlacement{1, 92, 146, "L10"}));
    EXPECT_EQ(layout.placements[2], (PrintPlacement{1, 152, 204, "D210"}));
    EXPECT_EQ(layout.placements[3], (PrintPlacement{1, 212, 262, "D310"}));
    EXPECT_EQ(layout.placements[9], (PrintPlacement{1, 92, 610, "L12"}));
    // The eleventh line opens page 2 at the top.
    EXPECT_EQ(layout.placements[10], (PrintPlacement{2, 152, 88, "D212"}));
    EXPECT_EQ(layout.placements.back(), (PrintPlacement{5, 212, 262, "D320"}));
    for (const PrintPlacement &p : layout.placements) {
        EXPECT_FALSE(p.text.ends_with("21")) << p.text;
        EXPECT_LT(p.y, 88 + 58 * 10);
    }
}

TEST(PrintLayout, DepthThreeIsOneHundredEightyRightOfTheTop) {
    PrintTree tree(1, 1);
    const PrintLayout layout = LayOutPrint(tree.rows, tree.lookup(), {1, 1}, Metrics(3508));
    ASSERT_EQ(layout.placements.size(), 4u);
    EXPECT_EQ(layout.placements[3].x - layout.placements[0].x, 180);
    EXPECT_EQ(layout.pages, 1u);
}

TEST(PrintLayout, EmptyTreePrintsNothing) {
    PrintTree tree(1, 0);
    const PrintLayout layout = LayOutPrint(tree.rows, tree.lookup(), {0, 0xFFFFFFFFu}, Metrics(3508));
    EXPECT_TRUE(layout.placements.empty());
    EXPECT_EQ(layout.pages, 0u);
    PrintRange range{5, 6};
    EXPECT_FALSE(InitialPrintRange(tree.rows, tree.lookup(), &range));
    EXPECT_EQ(range.first, 0u);
    EXPECT_EQ(range.last, 0u);
}

TEST(PrintLayout, FrameNumbersAboveSixteenBits) {
    // Frame numbers keep all their bits through the range: frames 70000 to
    // 70002 are printed, not frames 4464 to 4466.
    PrintTree tree(65530, 65540);
    for (uint32_t n = 69995; n <= 70005; ++n) tree.AddFrame(n);
    tree.AddFrame(4465);
    tree.rows.Apply(nullptr);
    PrintRange range;
    ASSERT_TRUE(InitialPrintRange(tree.rows, tree.lookup(), &range));
    EXPECT_EQ(range.first, 65530u);
    EXPECT_EQ(range.last, 4465u); // the frame of the row inserted last
    const PrintLayout layout = LayOutPrint(tree.rows, tree.lookup(), {70000, 70002}, Metrics(3508));
    ASSERT_EQ(layout.placements.size(), 12u);
    EXPECT_EQ(layout.placements.front().text, "F70000");
    EXPECT_EQ(layout.placements.back().text, "D370002");
    const PrintLayout wrapped = LayOutPrint(tree.rows, tree.lookup(), {65535, 65537}, Metrics(3508));
    ASSERT_EQ(wrapped.placements.size(), 12u);
    EXPECT_EQ(wrapped.placements[4].text, "F65536");
}

TEST(PrintLayout, UnreadableFrameKeepsTheNumberBefore) {
    PrintTree tree(1, 5);
    tree.numbers.erase(1000 + 3); // frame 3's slot is gone
    const PrintLayout inRange = LayOutPrint(tree.rows, tree.lookup(), {2, 2}, Metrics(3508));
    // Frame 3's rows count as frame 2's.
    ASSERT_EQ(inRange.placements.size(), 8u);
    EXPECT_EQ(inRange.placements[4].text, "F3");
    // At the start of the walk the number is 0.
    tree.numbers.erase(1000 + 1);
    const PrintLayout fromZero = LayOutPrint(tree.rows, tree.lookup(), {0, 0}, Metrics(3508));
    ASSERT_EQ(fromZero.placements.size(), 4u);
    EXPECT_EQ(fromZero.placements[0].text, "F1");
}

TEST(PrintLayout, RangesThatPlaceNothingOrEndAtAPage) {
    struct Case {
        const char *name;
        PrintRange range;
        int32_t pageHeight;
        size_t placements;
        uint32_t pages;
    } cases[] = {
        {"range beyond the tree", {200, 300}, 3508, 0, 0},
        {"range below the tree", {0, 0}, 3508, 0, 0},
        {"first above last", {5, 4}, 3508, 0, 0},
        // The range's rows fill page 2 exactly: no blank third page.
        {"range ending with a full page", {1, 2}, 88 + 58 * 4, 8, 2},
        {"whole tree", {0, 0xFFFFFFFFu}, 3508, 40, 1},
        // A page too short for a single line ends the print, not a loop.
        {"page shorter than the top", {1, 10}, 88, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrintTree tree(1, 10);
        const PrintLayout layout = LayOutPrint(tree.rows, tree.lookup(), c.range, Metrics(c.pageHeight));
        EXPECT_EQ(layout.placements.size(), c.placements);
        EXPECT_EQ(layout.pages, c.pages);
    }
}

TEST(PrintLayout, InitialRangeFollowsTheRowInsertedLast) {
    PrintTree tree(7, 9);
    PrintRange range;
    ASSERT_TRUE(InitialPrintRange(tree.rows, tree.lookup(), &range));
    EXPECT_EQ(range.first, 7u);
    EXPECT_EQ(range.last, 9u);
}

TEST(PrintLayout, LongRowTextIsCutToTheRowSize) {
    RowStore rows;
    const std::string text(400, 'x');
    rows.InsertRow(kNoRow, text.c_str(), 1, 1);
    rows.Apply(nullptr);
    const PrintLayout layout = LayOutPrint(rows, [](int32_t, uint32_t *s) { *s = 1; return true; }, {1, 1},
                                           Metrics(3508));
    ASSERT_EQ(layout.placements.size(), 1u);
    EXPECT_EQ(layout.placements[0].text.size(), kRowTextSize - 1);
}

TEST(PrintLayout, DialogWordingSpeaksOfPackets) {
    struct Case {
        const char *text;
        const char *packets;
    } cases[] = {
        {"&All 12 pages", "&All 12 packets"},
        {"All pages of it", "All packets"},
        {"Print all", "Print all packets"},
        {"", " packets"},
    };
    for (const Case &c : cases) EXPECT_EQ(AllPacketsText(c.text), c.packets) << c.text;
    EXPECT_STREQ(kPacketRangeText, "&Packets");
}

} // namespace
} // namespace qmx
