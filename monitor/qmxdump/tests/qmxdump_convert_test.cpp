// qmxdump_convert_test.cpp - conversion between pcap and capture files: the
// header's start time, frame numbers, times to the millisecond, frames cut
// to 1514 bytes, the round trip, and that standard tools read the output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "capture_bytes.h"
#include "qmxdump_process.h"

namespace qmx::dump {
namespace {

using qmx::testing::AppendRecord;
using qmx::testing::PcapBuilder;
using qmx::testing::Pattern;
using qmx::testing::ReadFile;
using qmx::testing::WriteFile;
using testing::DumpRegistry;
using testing::Outcome;
using testing::RunProgram;
using testing::RunQmxdump;

// The child runs with TZ=UTC, so its local midnight is kMidnight.
using qmx::testing::kMidnight;
using qmx::testing::kTen;

struct PcapRecord {
    uint32_t seconds, microseconds, captured, original;
    std::vector<uint8_t> data;
};

// The records of a little-endian microsecond pcap file as written here.
std::vector<PcapRecord> PcapRecords(const std::vector<uint8_t> &bytes) {
    std::vector<PcapRecord> records;
    EXPECT_GE(bytes.size(), 24u);
    EXPECT_EQ(LoadLe32(bytes.data()), kPcapMagicMicro);
    EXPECT_EQ(LoadLe32(bytes.data() + 20), kPcapLinkEthernet);
    size_t at = 24;
    while (at + 16 <= bytes.size()) {
        PcapRecord r{LoadLe32(&bytes[at]), LoadLe32(&bytes[at + 4]), LoadLe32(&bytes[at + 8]),
                     LoadLe32(&bytes[at + 12]), {}};
        at += 16;
        if (at + r.captured > bytes.size()) break;
        r.data.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + r.captured));
        at += r.captured;
        records.push_back(std::move(r));
    }
    EXPECT_EQ(at, bytes.size());
    return records;
}

struct QmxRecord {
    uint32_t sequence, timestamp;
    std::vector<uint8_t> data;
};

std::vector<QmxRecord> QmxRecords(const std::vector<uint8_t> &bytes, size_t from) {
    std::vector<QmxRecord> records;
    size_t at = from;
    while (at + 12 <= bytes.size()) {
        uint32_t length = LoadLe32(&bytes[at + 8]);
        QmxRecord r{LoadLe32(&bytes[at]), LoadLe32(&bytes[at + 4]), {}};
        at += 12;
        r.data.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
        at += length;
        records.push_back(std::move(r));
    }
    EXPECT_EQ(at, bytes.size());
    return records;
}

class ConvertTest : public ::testing::Test {
protected:
    DumpRegistry registry_{std::vector<std::string>{}};
    std::string input_ = registry_.file("in.pcap");
    std::string qmx_ = registry_.file("out.qmx");
    std::string back_ = registry_.file("back.pcap");
};

TEST_F(ConvertTest, PcapToCaptureFileAndBackKeepsBytesAndMilliseconds) {
    PcapBuilder pcap;
    pcap.Header()
        .Frame(kTen, 123456, Pattern(60, 1))
        .Frame(kTen + 2 * 86400 + 5, 999999, Pattern(1514, 2)) // two days later
        .Frame(kTen + 7, 1000, Pattern(1600, 3));              // longer than the monitor writes
    WriteFile(input_, pcap.bytes);

    Outcome o = RunQmxdump(registry_, {"--write-qmx", qmx_, input_});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("cut to 1514 (the first is frame 3)"), std::string::npos) << o.err;

    std::vector<uint8_t> qmx = ReadFile(qmx_);
    ASSERT_GE(qmx.size(), kCaptureHeaderSize);
    CaptureStartTime start;
    ASSERT_TRUE(DecodeCaptureHeader(qmx, &start));
    EXPECT_EQ(start.year, 2024);
    EXPECT_EQ(start.month, 3);
    EXPECT_EQ(start.dayOfWeek, 5);
    EXPECT_EQ(start.day, 8);
    EXPECT_EQ(start.hour, 10);
    EXPECT_EQ(start.minute, 0);
    EXPECT_EQ(start.milliseconds, 123);
    std::vector<QmxRecord> records = QmxRecords(qmx, kCaptureHeaderSize);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].sequence, 1u);
    EXPECT_EQ(records[0].timestamp, 36000123u);
    EXPECT_EQ(records[1].sequence, 2u);
    EXPECT_EQ(records[1].timestamp, 36000000u + 2 * 86400000u + 5999u);
    EXPECT_EQ(records[2].sequence, 3u);
    const std::vector<uint8_t> long3 = Pattern(1600, 3);
    EXPECT_EQ(records[2].data, std::vector<uint8_t>(long3.begin(), long3.begin() + 1514));

    o = RunQmxdump(registry_, {"--write-pcap", back_, qmx_});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<PcapRecord> back = PcapRecords(ReadFile(back_));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].seconds, kTen);
    EXPECT_EQ(back[0].microseconds, 123000u);
    EXPECT_EQ(back[0].data, Pattern(60, 1));
    EXPECT_EQ(back[0].original, 60u);
    EXPECT_EQ(back[1].seconds, kTen + 2 * 86400 + 5);
    EXPECT_EQ(back[1].microseconds, 999000u);
    EXPECT_EQ(back[1].data, Pattern(1514, 2));
    EXPECT_EQ(back[2].captured, 1514u);
    EXPECT_EQ(back[2].original, 1514u);
    EXPECT_EQ(back[2].seconds, kTen + 7);
    EXPECT_EQ(back[2].microseconds, 1000u);
}

TEST_F(ConvertTest, BothOutputsAtOnceAndOnlyTheChosenFrames) {
    PcapBuilder pcap;
    pcap.Header();
    for (uint8_t i = 1; i <= 6; ++i) pcap.Frame(kTen + i, 0, Pattern(60, i));
    WriteFile(input_, pcap.bytes);
    Outcome o = RunQmxdump(registry_, {"--write-qmx", qmx_, "--write-pcap", back_, "--frames", "2-4", input_});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("3 frame(s) written"), std::string::npos) << o.err;
    std::vector<QmxRecord> records = QmxRecords(ReadFile(qmx_), kCaptureHeaderSize);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].sequence, 2u);
    EXPECT_EQ(records[2].data, Pattern(60, 4));
    std::vector<PcapRecord> back = PcapRecords(ReadFile(back_));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].seconds, kTen + 2);
}

TEST_F(ConvertTest, BareRecordsTakeTheDateOfTheirModificationTime) {
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, 9, 1500, Pattern(60, 0));
    std::string bare = registry_.file("ethernet.cap");
    WriteFile(bare, bytes);
    struct timespec times[2] = {{kTen + 5 * 3600, 0}, {kTen + 5 * 3600, 0}}; // 15:00 that day
    ASSERT_EQ(utimensat(AT_FDCWD, bare.c_str(), times, 0), 0);
    Outcome o = RunQmxdump(registry_, {"--write-pcap", back_, bare});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<PcapRecord> back = PcapRecords(ReadFile(back_));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].seconds, kMidnight + 1);
    EXPECT_EQ(back[0].microseconds, 500000u);
}

TEST_F(ConvertTest, RefusesToOverwriteTheInput) {
    PcapBuilder pcap;
    pcap.Header().Frame(kTen, 0, Pattern(60, 0));
    WriteFile(input_, pcap.bytes);
    Outcome o = RunQmxdump(registry_, {"--write-qmx", input_, input_});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("is the input file"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(input_), pcap.bytes);
}

TEST_F(ConvertTest, UnwritableOutputFailsAndLeavesNothing) {
    PcapBuilder pcap;
    pcap.Header().Frame(kTen, 0, Pattern(60, 0));
    WriteFile(input_, pcap.bytes);
    Outcome o = RunQmxdump(registry_, {"--write-qmx", registry_.file("no/dir/out.qmx"), input_});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot create"), std::string::npos) << o.err;
}

// The sample converted to pcap opens in the standard capture tools. They
// come with scripts/packages-test.txt.
TEST_F(ConvertTest, StandardToolsReadTheWrittenPcap) {
    Outcome o = RunQmxdump(registry_, {"--write-pcap", back_, testing::Sample("demo.qmx")});
    ASSERT_EQ(o.status, 0) << o.err;
    size_t frames = PcapRecords(ReadFile(back_)).size();
    ASSERT_GT(frames, 20u);
    int tools = 0;
    for (const char *tool : {"/usr/bin/tcpdump", "/usr/sbin/tcpdump", "/usr/bin/tshark"}) {
        struct stat st {};
        if (stat(tool, &st) != 0) continue;
        ++tools;
        SCOPED_TRACE(tool);
        std::vector<std::string> argv = {tool, "-n", "-r", back_};
        Outcome read = RunProgram(registry_, argv);
        EXPECT_EQ(read.status, 0) << read.err;
        size_t lines = static_cast<size_t>(std::count(read.out.begin(), read.out.end(), '\n'));
        EXPECT_EQ(lines, frames) << read.out;
    }
    if (tools == 0) GTEST_SKIP() << "neither tcpdump nor tshark is installed (scripts/install-deps.sh installs them)";
}

} // namespace
} // namespace qmx::dump
