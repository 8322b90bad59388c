// capture_pager_test.cpp - paging through a capture file: page starts, the
// end marker, pages past the hundredth and the next/previous rules.
#include <gtest/gtest.h>

#include "capture_bytes.h"
#include "capture_pager.h"

namespace qmx {
namespace {

using testing::TempDir;
using testing::WriteFile;

class PagerTest : public ::testing::Test {
protected:
    void Open(uint32_t records, bool withHeader = true) {
        WriteFile(path_, testing::NumberedCapture(records, withHeader));
        std::string error;
        ASSERT_EQ(reader_.Open(path_.c_str(), &error), 1) << error;
    }
    // Reads the pager's current page; returns the first and last sequence
    // shown (0, 0 for an empty page) and the records read.
    struct Shown {
        uint32_t first = 0, last = 0, count = 0;
    };
    Shown Read(CapturePager &pager) {
        Shown shown;
        ReadCurrentPage(reader_, pager, [&](const CaptureFrame &frame) {
            if (shown.count++ == 0) shown.first = frame.sequence;
            shown.last = frame.sequence;
        });
        return shown;
    }

    TempDir dir_;
    std::string path_ = dir_.file("paged.qmx");
    CaptureReader reader_;
};

constexpr int64_t kRecord = 72; // 12 bytes of fields and 60 frame bytes

TEST_F(PagerTest, TwelveHundredRecordsMakeThreePages) {
    Open(1200);
    CapturePager pager(500);
    ASSERT_TRUE(pager.First());
    Shown page = Read(pager);
    EXPECT_EQ(page.first, 1u);
    EXPECT_EQ(page.last, 500u);
    EXPECT_EQ(pager.pageStart(1), 32 + 500 * kRecord);

    ASSERT_TRUE(pager.Next());
    page = Read(pager);
    EXPECT_EQ(page.first, 501u);
    EXPECT_EQ(page.last, 1000u);

    ASSERT_TRUE(pager.Next());
    page = Read(pager);
    EXPECT_EQ(page.first, 1001u);
    EXPECT_EQ(page.last, 1200u);
    EXPECT_EQ(pager.pageStart(3), -1);

    EXPECT_FALSE(pager.Next());
    EXPECT_EQ(pager.currentPage(), 2);
    // Back again: page 1 is read from its recorded start.
    ASSERT_TRUE(pager.Previous());
    page = Read(pager);
    EXPECT_EQ(page.first, 501u);
    EXPECT_EQ(pager.pageStart(2), 32 + 1000 * kRecord);
}

TEST_F(PagerTest, ExactlyOnePageLeavesAnEmptySecondPage) {
    Open(500);
    CapturePager pager(500);
    pager.First();
    EXPECT_EQ(Read(pager).count, 500u);
    EXPECT_EQ(pager.pageStart(1), 32 + 500 * kRecord); // the end of the file
    ASSERT_TRUE(pager.Next());
    EXPECT_EQ(Read(pager).count, 0u);
    EXPECT_EQ(pager.pageStart(2), -1);
    EXPECT_FALSE(pager.Next());
}

TEST_F(PagerTest, PreviousOnPageZeroAndNextBeforeReadingAreRefused) {
    CapturePager pager(500);
    EXPECT_FALSE(pager.Previous());
    EXPECT_FALSE(pager.Next()); // page 1's start is not known yet
    EXPECT_EQ(pager.currentPage(), 0);
    EXPECT_EQ(pager.currentStart(), 0);
}

TEST_F(PagerTest, FileWithoutTheMagicIsReadFromOffsetZero) {
    Open(7, false);
    CapturePager pager(5);
    pager.First();
    Shown page = Read(pager);
    EXPECT_EQ(page.first, 1u);
    EXPECT_EQ(page.count, 5u);
    EXPECT_EQ(pager.pageStart(1), 5 * kRecord);
    ASSERT_TRUE(pager.Next());
    page = Read(pager);
    EXPECT_EQ(page.first, 6u);
    EXPECT_EQ(page.last, 7u);
}

// The table grows: a file of more than a hundred pages is paged to its end.
TEST_F(PagerTest, EveryPageOfALongFileIsReachable) {
    Open(250);
    CapturePager pager(2);
    pager.First();
    for (int page = 0; page < 124; ++page) {
        EXPECT_EQ(Read(pager).first, static_cast<uint32_t>(2 * page + 1)) << page;
        ASSERT_TRUE(pager.Next()) << page;
    }
    EXPECT_EQ(pager.currentPage(), 124);
    const Shown last = Read(pager);
    EXPECT_EQ(last.first, 249u);
    EXPECT_EQ(last.last, 250u);
    // The file ends exactly with page 124: page 125 exists and is empty.
    EXPECT_EQ(pager.pageStart(125), 32 + 250 * kRecord);
    ASSERT_TRUE(pager.Next());
    EXPECT_EQ(Read(pager).count, 0u);
    EXPECT_FALSE(pager.Next());
    EXPECT_EQ(pager.currentPage(), 125);
    // Back to a page far behind by its recorded start.
    for (int page = 125; page > 101; --page) ASSERT_TRUE(pager.Previous());
    EXPECT_EQ(Read(pager).first, 203u);
    EXPECT_EQ(pager.pageStart(500), -1);
}

TEST_F(PagerTest, PageCutShortMarksTheEnd) {
    std::vector<uint8_t> bytes = testing::NumberedCapture(4, true);
    bytes.resize(bytes.size() - 1);
    WriteFile(path_, bytes);
    std::string error;
    ASSERT_EQ(reader_.Open(path_.c_str(), &error), 1);
    CapturePager pager(2);
    pager.First();
    Read(pager);
    ASSERT_TRUE(pager.Next());
    PageRead page = ReadCurrentPage(reader_, pager, {});
    EXPECT_EQ(page.records, 1u);
    EXPECT_EQ(page.ending, ReadStatus::CutShort);
    EXPECT_EQ(page.endingOffset, 32 + 3 * kRecord);
    EXPECT_EQ(pager.pageStart(2), -1);
}

} // namespace
} // namespace qmx
