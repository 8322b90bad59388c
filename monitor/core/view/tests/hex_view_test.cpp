// hex_view_test.cpp - the hex pane's dump text, highlight ranges, the text
// view of a payload, and the ViewLevel text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_view.h"
#include "view_settings.h"

namespace {

using qmx::CharRange;
using qmx::HexDumpText;
using qmx::HighlightRanges;

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(0x41 + i % 26);
    return bytes;
}

TEST(HexDump, SixtyBytesGiveFourLinesTheLastOneShort) {
    // Three full lines of 73 characters; the last has 12 bytes, four
    // three-space gaps, one space and 12 characters: 69.
    auto frame = Counting(60);
    frame[0] = 0x00; // not printable
    frame[1] = 0x7F;
    const std::string text = HexDumpText(frame);
    ASSERT_EQ(text.size(), 3u * 73u + 69u);
    EXPECT_EQ(text.substr(0, 73),
              "0000  00 7F 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ..CDEFGHIJKLMNOP\r\n");
    const std::string last = text.substr(3 * 73);
    std::string expected = "0030  ";
    for (size_t i = 48; i < 60; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", frame[i]);
        expected += hex;
    }
    expected += std::string(12, ' ') + " ";
    for (size_t i = 48; i < 60; ++i) expected += static_cast<char>(frame[i]);
    expected += "\r\n";
    EXPECT_EQ(last, expected);
    EXPECT_EQ(last.size(), 69u);
}

TEST(HexDump, EmptyFrameGivesEmptyText) { EXPECT_EQ(HexDumpText({}), ""); }

TEST(HexDump, HighlightRangesColourTheDigitsOfTheBytes) {
    struct Case {
        uint32_t offset, length;
        std::vector<CharRange> ranges;
    };
    const Case cases[] = {
        // Last two bytes of line 0, first four of line 1.
        {14, 6, {{6 + 3 * 14, 5 + 3 * 16}, {73 + 6, 73 + 5 + 3 * 4}}},
        // The whole first line; nothing on line 1.
        {0, 16, {{6, 5 + 48}}},
        {0, 0, {}},
        // One byte.
        {17, 1, {{73 + 6 + 3, 73 + 5 + 6}}},
        // Three lines.
        {8, 30, {{6 + 24, 53}, {73 + 6, 73 + 53}, {146 + 6, 146 + 5 + 3 * 6}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HighlightRanges(c.offset, c.length), c.ranges) << c.offset << "/" << c.length;
    }
    // The ranges cover exactly the hex digits and the blanks between them.
    const std::string text = HexDumpText(Counting(32));
    for (const CharRange &r : HighlightRanges(14, 6))
        EXPECT_NE(text[r.first], ' ') << text.substr(r.first, r.last - r.first);
}

TEST(HexDump, TextFromOffsetEndsAtTheFirstZeroByte) {
    const std::vector<uint8_t> frame = {'h', 'd', 'r', 'L', 'i', 'n', 'e', '\r', '\n', 0, 'x'};
    EXPECT_EQ(qmx::TextFromOffset(frame, 3), "Line\r\n");
    EXPECT_EQ(qmx::TextFromOffset(frame, 9), "");
    EXPECT_EQ(qmx::TextFromOffset(frame, 11), "");
    EXPECT_EQ(qmx::TextFromOffset(frame, 400), "");
}

TEST(ViewLevel, FiveCharactersKeepLevelsSixAndSevenOn) {
    struct Case {
        const char *text;
        std::string shown; // levels 1 to 7 after reading
    };
    const Case cases[] = {
        {"10111", "1011111"},
        {"1111111", "1111111"},
        {"0000000", "0000011"},
        {"01", "0100011"},
        {"1x1y1", "1010111"},
    };
    for (const Case &c : cases) {
        qmx::ViewSwitches switches;
        qmx::ApplyViewLevel(c.text, &switches);
        EXPECT_EQ(qmx::FormatViewLevel(switches), c.shown) << c.text;
    }
}

} // namespace
