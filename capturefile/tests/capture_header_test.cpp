// capture_header_test.cpp - the capture file's header bytes, the writer's
// output and the local times of the header.
#include <gtest/gtest.h>

#include <ctime>

#include "capture_bytes.h"
#include "capture_file.h"

namespace qmx {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::ZoneGuard;

const CaptureStartTime kMonday{1997, 12, 1, 15, 14, 30, 5, 250};

const std::vector<uint8_t> kExampleHeader = {
    0x51, 0x4D, 0x58, 0x43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xCD, 0x07, 0x0C, 0x00, 0x01, 0x00, 0x0F, 0x00, 0x0E, 0x00, 0x1E, 0x00, 0x05, 0x00, 0xFA, 0x00};

TEST(CaptureHeader, EncodesTheExampleStartTime) {
    std::vector<uint8_t> bytes(kCaptureHeaderSize, 0xEE);
    EncodeCaptureHeader(kMonday, std::span<uint8_t, kCaptureHeaderSize>(bytes.data(), kCaptureHeaderSize));
    EXPECT_EQ(bytes, kExampleHeader);
}

TEST(CaptureHeader, DecodesOnlyWithTheMagic) {
    CaptureStartTime start;
    ASSERT_TRUE(DecodeCaptureHeader(kExampleHeader, &start));
    EXPECT_EQ(start.year, 1997);
    EXPECT_EQ(start.dayOfWeek, 1);
    EXPECT_EQ(start.milliseconds, 250);

    std::vector<uint8_t> lower = kExampleHeader;
    lower[0] = 'q';
    EXPECT_FALSE(DecodeCaptureHeader(lower, &start));
    EXPECT_FALSE(DecodeCaptureHeader(std::span<const uint8_t>(kExampleHeader.data(), 3), &start));
    // A header cut after the year still counts; the missing fields are 0.
    ASSERT_TRUE(DecodeCaptureHeader(std::span<const uint8_t>(kExampleHeader.data(), 19), &start));
    EXPECT_EQ(start.year, 1997);
    EXPECT_EQ(start.month, 0);
}

TEST(CaptureWriter, WritesTheExampleFileByteForByte) {
    TempDir dir;
    std::string path = dir.file("example.qmx");
    std::vector<uint8_t> frame = testing::Pattern(60, 7);
    {
        CaptureFileWriter writer;
        ASSERT_EQ(writer.CreateCaptureFile(path.c_str(), kMonday), 1);
        ASSERT_EQ(writer.WriteCaptureRecord(1, 1000, frame), 1);
        ASSERT_EQ(writer.WriteCaptureRecord(2, 1001, frame), 1);
        // Unbuffered: the first records are in the file before it is closed.
        EXPECT_EQ(ReadFile(path).size(), 32u + 2 * 72u);
        EXPECT_EQ(writer.Close(), 1);
    }
    std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 176u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 32), kExampleHeader);
    std::vector<uint8_t> record(bytes.begin() + 32, bytes.begin() + 44);
    EXPECT_EQ(record, (std::vector<uint8_t>{1, 0, 0, 0, 0xE8, 3, 0, 0, 0x3C, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 104), frame);
    // The next record starts at offset 104.
    EXPECT_EQ(bytes[104], 2);
}

TEST(CaptureWriter, CreateTruncatesAndFailsCleanly) {
    TempDir dir;
    std::string path = dir.file("again.qmx");
    CaptureFileWriter writer;
    ASSERT_EQ(writer.CreateCaptureFile(path.c_str()), 1);
    ASSERT_EQ(writer.WriteCaptureRecord(1, 0, testing::Pattern(100, 0)), 1);
    ASSERT_EQ(writer.CreateCaptureFile(path.c_str()), 1);
    writer.Close();
    EXPECT_EQ(ReadFile(path).size(), kCaptureHeaderSize);

    EXPECT_EQ(writer.CreateCaptureFile(dir.file("no/such/dir.qmx").c_str()), 0);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(writer.WriteCaptureRecord(1, 0, testing::Pattern(4, 0)), 0);
}

TEST(CaptureWriter, CreateStampsTheLocalTimeNow) {
    TempDir dir;
    std::string path = dir.file("now.qmx");
    time_t before = time(nullptr);
    CaptureFileWriter writer;
    ASSERT_EQ(writer.CreateCaptureFile(path.c_str()), 1);
    writer.Close();
    CaptureStartTime start;
    ASSERT_TRUE(DecodeCaptureHeader(ReadFile(path), &start));
    struct tm local {};
    localtime_r(&before, &local);
    EXPECT_EQ(start.year, local.tm_year + 1900);
    EXPECT_EQ(start.month, local.tm_mon + 1);
}

TEST(CaptureTime, LocalTimeAndMidnightFollowTheZone) {
    ZoneGuard zone("Europe/Berlin");
    // 1997-12-15 13:30:05 UTC is 14:30:05 in Berlin (winter time), a Monday.
    CaptureStartTime start = LocalCaptureTime(882192605, 250);
    EXPECT_EQ(start.year, 1997);
    EXPECT_EQ(start.month, 12);
    EXPECT_EQ(start.day, 15);
    EXPECT_EQ(start.dayOfWeek, 1);
    EXPECT_EQ(start.hour, 14);
    EXPECT_EQ(start.milliseconds, 250);
    EXPECT_EQ(LocalMidnight(start), 882140400); // 1997-12-14 23:00 UTC
    // The day daylight saving time starts has 23 hours.
    time_t march30 = LocalMidnight(CaptureStartTime{2025, 3, 0, 30});
    time_t march31 = LocalMidnight(CaptureStartTime{2025, 3, 0, 31});
    EXPECT_EQ(march31 - march30, 23 * 3600);
}

} // namespace
} // namespace qmx
