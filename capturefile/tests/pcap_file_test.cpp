// pcap_file_test.cpp - reading pcap files of every accepted variant, the
// refusals, cutting to 1514 bytes, times, and the pcap writer.
#include <gtest/gtest.h>

#include "capture_bytes.h"
#include "capture_reader.h"
#include "pcap_file.h"

namespace qmx {
namespace {

using testing::kMidnight;
using testing::kTen;
using testing::PcapBuilder;
using testing::Pattern;
using testing::TempDir;
using testing::WriteFile;

class PcapTest : public ::testing::Test {
protected:
    int Open(const std::vector<uint8_t> &bytes, std::string *error) {
        WriteFile(path_, bytes);
        return reader_.Open(path_.c_str(), error);
    }
    testing::ZoneGuard zone_{"UTC"};
    TempDir dir_;
    std::string path_ = dir_.file("test.pcap");
    CaptureReader reader_;
};

TEST_F(PcapTest, ReadsEveryByteOrderAndTimeResolution) {
    struct Variant {
        const char *name;
        bool bigEndian;
        uint32_t magic;
        uint32_t fraction; // of 250 ms
    } variants[] = {
        {"little-endian microseconds", false, kPcapMagicMicro, 250000},
        {"big-endian microseconds", true, kPcapMagicMicro, 250000},
        {"little-endian nanoseconds", false, kPcapMagicNano, 250000000},
        {"big-endian nanoseconds", true, kPcapMagicNano, 250000000},
    };
    for (const Variant &v : variants) {
        SCOPED_TRACE(v.name);
        PcapBuilder pcap{v.bigEndian, v.magic};
        pcap.Header().Frame(kTen, v.fraction, Pattern(60, 1)).Frame(kTen + 86400, v.fraction + 1, Pattern(42, 2));
        std::string error;
        ASSERT_EQ(Open(pcap.bytes, &error), 1) << error;
        EXPECT_EQ(reader_.format(), CaptureFormat::Pcap);
        EXPECT_EQ(reader_.startTime().hour, 10);
        EXPECT_EQ(reader_.startTime().milliseconds, 250);
        EXPECT_EQ(reader_.midnight(), kMidnight);
        CaptureFrame frame;
        ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
        EXPECT_EQ(frame.offset, 24);
        EXPECT_EQ(frame.sequence, 1u);
        EXPECT_EQ(frame.timestamp, 36000250u);
        EXPECT_EQ(std::vector<uint8_t>(frame.data.begin(), frame.data.end()), Pattern(60, 1));
        ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
        EXPECT_EQ(frame.sequence, 2u);
        // The next day goes on counting: hours are not reduced modulo 24.
        EXPECT_EQ(frame.timestamp, 36000250u + 86400000u);
        EXPECT_EQ(frame.data.size(), 42u);
        EXPECT_EQ(reader_.Next(&frame), ReadStatus::End);
    }
}

TEST_F(PcapTest, RefusesWhatItCannotRead) {
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *reason;
    };
    PcapBuilder wrongLink;
    wrongLink.linkType = 101;
    PcapBuilder modified;
    modified.magic = 0xA1B2CD34;
    PcapBuilder oldVersion;
    oldVersion.major = 1;
    PcapBuilder cut;
    cut.Header();
    cut.bytes.resize(20);
    Case cases[] = {
        {"link type", wrongLink.Header().bytes, "link type"},
        {"modified pcap", modified.Header().bytes, "modified"},
        {"version", oldVersion.Header().bytes, "version"},
        {"cut header", cut.bytes, "cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Open(c.bytes, &error), 0);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(path_), std::string::npos) << error;
    }
}

TEST_F(PcapTest, LongFramesAreCutTo1514AndTheRestPassedOver) {
    PcapBuilder pcap;
    pcap.Header().Frame(kTen, 0, Pattern(9000, 3)).Frame(kTen, 1000, Pattern(1514, 4));
    std::string error;
    ASSERT_EQ(Open(pcap.bytes, &error), 1) << error;
    CaptureFrame frame;
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.data.size(), 1514u);
    EXPECT_EQ(frame.storedLength, 9000u);
    EXPECT_TRUE(frame.cut());
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 2u);
    EXPECT_EQ(frame.timestamp, 36000001u);
    EXPECT_FALSE(frame.cut());
    EXPECT_EQ(frame.data[0], 4);
}

TEST_F(PcapTest, RecordCutShortIsReported) {
    PcapBuilder pcap;
    pcap.Header().Frame(kTen, 0, Pattern(100, 0));
    pcap.bytes.resize(pcap.bytes.size() - 10);
    std::string error;
    ASSERT_EQ(Open(pcap.bytes, &error), 1) << error;
    CaptureFrame frame;
    EXPECT_EQ(reader_.Next(&frame), ReadStatus::CutShort);
}

TEST_F(PcapTest, TimesBeforeTheFirstDayAreClamped) {
    PcapBuilder pcap;
    pcap.Header().Frame(kMidnight + 1, 0, Pattern(60, 0)).Frame(kMidnight - 5, 0, Pattern(60, 0));
    std::string error;
    ASSERT_EQ(Open(pcap.bytes, &error), 1) << error;
    CaptureFrame frame;
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.timestamp, 1000u);
    EXPECT_FALSE(frame.timeClamped);
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.timestamp, 0u);
    EXPECT_TRUE(frame.timeClamped);
}

TEST_F(PcapTest, SeekingBackKeepsTheFrameNumbers) {
    PcapBuilder pcap;
    pcap.Header();
    for (uint8_t i = 1; i <= 5; ++i) pcap.Frame(kTen + i, 0, Pattern(60, i));
    std::string error;
    ASSERT_EQ(Open(pcap.bytes, &error), 1) << error;
    CaptureFrame frame;
    int64_t third = 24 + 2 * 76;
    ASSERT_EQ(reader_.Seek(third), 1);
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 3u);
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    ASSERT_EQ(reader_.Seek(third), 1);
    ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
    EXPECT_EQ(frame.sequence, 3u);
    EXPECT_EQ(reader_.Seek(third + 1), 0); // not a record boundary
    // pcap files are read in order only; ReadFrame is for capture files.
    EXPECT_EQ(reader_.ReadFrame(third, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(PcapTest, RecordsReadElsewhereGiveTheFramesNextGives) {
    // What a reading of the file on other threads relies on: a record's
    // bytes decode to Next's frame in every variant, record starts look
    // plausible and bytes inside frames do not, and the reading goes on
    // from any record with the number given.
    struct Variant {
        bool bigEndian;
        uint32_t magic;
        uint32_t fraction;
    } variants[] = {
        {false, kPcapMagicMicro, 250000},
        {true, kPcapMagicMicro, 250000},
        {false, kPcapMagicNano, 250000000},
        {true, kPcapMagicNano, 250000000},
    };
    for (const Variant &v : variants) {
        SCOPED_TRACE(std::to_string(v.bigEndian) + " " + std::to_string(v.magic));
        PcapBuilder pcap{v.bigEndian, v.magic};
        pcap.Header()
            .Frame(kTen, v.fraction, Pattern(60, 1))
            .Frame(kMidnight - 5, 0, Pattern(9000, 2))
            .Frame(kTen + 86400, v.fraction, Pattern(14, 3))
            .Frame(kTen + 1, 0, std::vector<uint8_t>(64, 0));
        std::string error;
        ASSERT_EQ(Open(pcap.bytes, &error), 1) << error;
        std::vector<CaptureFrame> read;
        std::vector<std::vector<uint8_t>> data;
        CaptureFrame frame;
        while (reader_.Next(&frame) == ReadStatus::Frame) {
            read.push_back(frame);
            data.emplace_back(frame.data.begin(), frame.data.end());
        }
        ASSERT_EQ(read.size(), 4u);
        std::vector<uint8_t> file(pcap.bytes.size());
        ASSERT_EQ(reader_.ReadBytesAt(0, file), file.size());
        EXPECT_EQ(file, pcap.bytes);
        for (size_t i = 0; i < read.size(); ++i) {
            const size_t at = static_cast<size_t>(read[i].offset);
            const std::span<const uint8_t> rest(file.data() + at, file.size() - at);
            CaptureFrame elsewhere;
            const size_t size = reader_.PcapRecordFrame(rest, &elsewhere);
            EXPECT_EQ(size, 16 + read[i].storedLength);
            EXPECT_EQ(elsewhere.timestamp, read[i].timestamp);
            EXPECT_EQ(elsewhere.timeClamped, read[i].timeClamped);
            EXPECT_EQ(elsewhere.storedLength, read[i].storedLength);
            EXPECT_EQ(std::vector<uint8_t>(elsewhere.data.begin(), elsewhere.data.end()), data[i]);
            EXPECT_EQ(reader_.PcapRecordFrame(rest.first(size - 1), &elsewhere), 0u) << "a record cut short";
            EXPECT_TRUE(reader_.PlausiblePcapRecord(rest));
            // Inside the frame bytes: the pattern, and a run of zeros.
            EXPECT_FALSE(reader_.PlausiblePcapRecord(rest.subspan(16)));
        }
        for (size_t i = 0; i < read.size(); ++i) {
            ASSERT_EQ(reader_.ResumePcapAt(read[i].offset, static_cast<uint32_t>(100 + i)), 1);
            ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame);
            EXPECT_EQ(frame.offset, read[i].offset);
            EXPECT_EQ(frame.sequence, 100 + i);
            EXPECT_EQ(std::vector<uint8_t>(frame.data.begin(), frame.data.end()), data[i]);
        }
        EXPECT_EQ(reader_.Next(&frame), ReadStatus::End);
    }
}

TEST_F(PcapTest, WriterOutputReadsBack) {
    std::string out = dir_.file("out.pcap");
    {
        PcapWriter writer;
        ASSERT_EQ(writer.Create(out.c_str()), 1);
        for (uint32_t i = 0; i < 2000; ++i)
            ASSERT_EQ(writer.WriteFrame(kTen + i, i * 10, Pattern(60 + i % 1400, static_cast<uint8_t>(i)), 60 + i % 1400),
                      1);
        ASSERT_EQ(writer.Close(), 1);
    }
    std::vector<uint8_t> bytes = testing::ReadFile(out);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
    std::string error;
    ASSERT_EQ(reader_.Open(out.c_str(), &error), 1) << error;
    CaptureFrame frame;
    for (uint32_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(reader_.Next(&frame), ReadStatus::Frame) << i;
        EXPECT_EQ(frame.timestamp, 36000000u + i * 1000 + i / 100);
        ASSERT_EQ(frame.data.size(), 60u + i % 1400);
        EXPECT_EQ(frame.data.back(), static_cast<uint8_t>(i + 59 + i % 1400));
    }
    EXPECT_EQ(reader_.Next(&frame), ReadStatus::End);
}

TEST(PcapWriterFailure, ReportsAFileItCannotCreate) {
    PcapWriter writer;
    EXPECT_EQ(writer.Create("/nonexistent-dir/x.pcap"), 0);
    EXPECT_EQ(writer.WriteFrame(0, 0, Pattern(4, 0), 4), 0);
}

} // namespace
} // namespace qmx
