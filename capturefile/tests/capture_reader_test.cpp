// capture_reader_test.cpp - reading capture files: both layouts, records cut
// short by the end of the file, oversized records and ReadFrame by offset.
#include <gtest/gtest.h>

#include "capture_bytes.h"
#include "capture_reader.h"

namespace qmx {
namespace {

using testing::AppendRecord;
using testing::Pattern;
using testing::TempDir;
using testing::WriteFile;

class CaptureReaderTest : public ::testing::Test {
protected:
    // Writes the bytes to a file and opens it.
    void Open(const std::vector<uint8_t> &bytes) {
        WriteFile(path_, bytes);
        std::string error;
        ASSERT_EQ(reader_.Open(path_.c_str(), &error), 1) << error;
    }
    // Reads to the end; returns the frames' sequences and the final status.
    std::vector<uint32_t> ReadAll(ReadStatus *ending) {
        std::vector<uint32_t> sequences;
        CaptureFrame frame;
        ReadStatus status;
        while ((status = reader_.Next(&frame)) == ReadStatus::Frame) sequences.push_back(frame.sequence);
        *ending = status;
        return sequences;
    }

    TempDir dir_;
    std::string path_ = dir_.file("test.qmx");
    CaptureReader reader_;
};

TEST_F(CaptureReaderTest, ReadsFilesWithAndWithoutTheHeaderAlike) {
    for (bool withHeader : {true, false}) {
        SCOPED_TRACE(withHeader ? "header" : "bare records");
        Open(testing::NumberedCapture(3, withHeader));
        EXPECT_EQ(reader_.format(), withHeader ? CaptureFormat::QmxFile : CaptureFormat::BareRecords);
        EXPECT_EQ(reader_.firstRecordOffset(), withHeader ? 32 : 0);
        CaptureFrame frame;
        int64_t expectedOffset = reader_.firstRecordOffset();
        for (uint32_t i = 1; i <= 3; ++i) {
            ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
            EXPECT_EQ(frame.offset, expectedOffset);
            EXPECT_EQ(frame.sequence, i);
            EXPECT_EQ(frame.timestamp, i * 10);
            ASSERT_EQ(frame.data.size(), 60u);
            EXPECT_EQ(frame.data[59], i);
            EXPECT_FALSE(frame.cut());
            expectedOffset += 72;
        }
        EXPECT_EQ(reader_.Next(&frame), ReadStatus::End);
        EXPECT_EQ(reader_.Next(&frame), ReadStatus::End);
    }
}

TEST_F(CaptureReaderTest, HeaderGivesTheStartTimeAndItsMidnight) {
    testing::ZoneGuard zone("UTC");
    Open(testing::NumberedCapture(1, true));
    EXPECT_EQ(reader_.startTime().year, 2024);
    EXPECT_EQ(reader_.startTime().day, 8);
    EXPECT_EQ(reader_.midnight(), testing::kMidnight);
}

TEST_F(CaptureReaderTest, EmptyFileHasNoRecords) {
    Open({});
    ReadStatus ending;
    EXPECT_TRUE(ReadAll(&ending).empty());
    EXPECT_EQ(ending, ReadStatus::End);
}

TEST_F(CaptureReaderTest, RecordCutShortAnywhereIsDroppedAndReported) {
    // Two records of 60 bytes after the header: the second spans 104 to 176.
    const std::vector<uint8_t> whole = testing::NumberedCapture(2, true);
    struct Case {
        size_t length;
        ReadStatus ending;
        size_t frames;
    } cases[] = {
        {104, ReadStatus::End, 1},      // at a record boundary
        {105, ReadStatus::CutShort, 1}, // inside the sequence
        {110, ReadStatus::CutShort, 1}, // inside the time stamp
        {115, ReadStatus::CutShort, 1}, // inside the length
        {116, ReadStatus::CutShort, 1}, // fields complete, no data
        {175, ReadStatus::CutShort, 1}, // one data byte missing
        {176, ReadStatus::End, 2},
        {40, ReadStatus::CutShort, 0},  // the first record's fields cut
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        Open(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.length)));
        ReadStatus ending;
        EXPECT_EQ(ReadAll(&ending).size(), c.frames);
        EXPECT_EQ(ending, c.ending);
    }
}

TEST_F(CaptureReaderTest, OversizedRecordIsCutToTheBufferAndTheNextOneStillFound) {
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, 7, 70, Pattern(3000, 1));
    AppendRecord(bytes, 8, 80, Pattern(60, 2));
    Open(bytes);
    CaptureFrame frame;
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 7u);
    EXPECT_EQ(frame.storedLength, 3000u);
    EXPECT_EQ(frame.data.size(), kReaderFrameBuffer);
    EXPECT_TRUE(frame.cut());
    EXPECT_EQ(frame.data[1519], static_cast<uint8_t>(1 + 1519));
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 8u);
    EXPECT_EQ(frame.offset, 3012);
    EXPECT_EQ(frame.data[0], 2);
    EXPECT_EQ(reader_.Next(&frame), ReadStatus::End);
}

TEST_F(CaptureReaderTest, ImpossibleLengthEndsTheFileWithoutLooping) {
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, 1, 0, Pattern(10, 0));
    testing::AppendLe32(bytes, 2);
    testing::AppendLe32(bytes, 0);
    testing::AppendLe32(bytes, 0xFFFFFFFF);
    bytes.resize(bytes.size() + 200000, 0x55);
    Open(bytes);
    ReadStatus ending;
    EXPECT_EQ(ReadAll(&ending), std::vector<uint32_t>{1});
    EXPECT_EQ(ending, ReadStatus::CutShort);
}

TEST_F(CaptureReaderTest, ReadFrameByOffset) {
    Open(testing::NumberedCapture(3, true));
    uint32_t sequence = 0, timestamp = 0;
    uint8_t buffer[100];
    uint32_t size = sizeof buffer;
    ASSERT_EQ(reader_.ReadFrame(104, &sequence, &timestamp, buffer, &size), 1);
    EXPECT_EQ(sequence, 2u);
    EXPECT_EQ(timestamp, 20u);
    EXPECT_EQ(size, 60u);
    EXPECT_EQ(buffer[0], 2);
    // Never more than the caller's buffer.
    uint8_t small[8] = {};
    size = 5;
    ASSERT_EQ(reader_.ReadFrame(176, &sequence, nullptr, small, &size), 1);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(small[5], 0);
    // Without a buffer only the fields are read.
    ASSERT_EQ(reader_.ReadFrame(32, &sequence, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(sequence, 1u);
    // The iteration is not moved by ReadFrame.
    CaptureFrame frame;
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 1u);

    size = sizeof buffer;
    EXPECT_EQ(reader_.ReadFrame(-1, &sequence, nullptr, buffer, &size), 0);
    EXPECT_EQ(reader_.ReadFrame(248, &sequence, nullptr, buffer, &size), 0); // the end of the file
    EXPECT_EQ(reader_.ReadFrame(240, &sequence, nullptr, buffer, &size), 0); // fields cut short
}

TEST_F(CaptureReaderTest, ReadFrameRefusesDataCutShort) {
    std::vector<uint8_t> bytes = testing::NumberedCapture(1, false);
    bytes.resize(50);
    Open(bytes);
    uint8_t buffer[100];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(reader_.ReadFrame(0, nullptr, nullptr, buffer, &size), 0);
    size = 38;
    EXPECT_EQ(reader_.ReadFrame(0, nullptr, nullptr, buffer, &size), 1);
}

TEST_F(CaptureReaderTest, SeekMovesToARecordAndZeroToTheFirst) {
    Open(testing::NumberedCapture(3, true));
    CaptureFrame frame;
    ASSERT_EQ(reader_.Seek(176), 1);
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 3u);
    ASSERT_EQ(reader_.Seek(0), 1);
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 1u);
    EXPECT_EQ(reader_.Seek(-5), 0);
}

TEST(CaptureReaderOpen, ReportsFilesItCannotOpen) {
    TempDir dir;
    CaptureReader reader;
    std::string error;
    std::string missing = dir.file("missing.qmx");
    EXPECT_EQ(reader.Open(missing.c_str(), &error), 0);
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(reader.Open(dir.file("").c_str(), &error), 0);
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
    CaptureFrame frame;
    EXPECT_EQ(reader.Next(&frame), ReadStatus::Error);
}

} // namespace
} // namespace qmx
