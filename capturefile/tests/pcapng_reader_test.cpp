// pcapng_reader_test.cpp - reading pcapng files built block by block: byte
// orders, interfaces and their link types and time resolutions, sections,
// simple packets, lengths that lie, paging, and the writer's files read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "capture_bytes.h"
#include "capture_pager.h"
#include "capture_reader.h"
#include "pcap_file.h"
#include "pcapng_format.h"

namespace qmx {
namespace {

using testing::kMidnight;
using testing::kTen;
using testing::Pattern;
using testing::TempDir;
using testing::WriteFile;

// A pcapng file built block by block, in either byte order.
struct NgBuilder {
    bool bigEndian = false;
    std::vector<uint8_t> bytes;

    void Put16(std::vector<uint8_t> &out, uint16_t v) const {
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        if (bigEndian) std::swap(b[0], b[1]);
        out.insert(out.end(), b, b + 2);
    }
    void Put32(std::vector<uint8_t> &out, uint32_t v) const {
        if (bigEndian) v = __builtin_bswap32(v);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // A block with its lengths; `lie` is added to the leading length only.
    NgBuilder &Block(uint32_t type, const std::vector<uint8_t> &body, int32_t lie = 0) {
        std::vector<uint8_t> padded = body;
        while (padded.size() % 4) padded.push_back(0);
        uint32_t length = static_cast<uint32_t>(padded.size() + 12);
        Put32(bytes, type);
        Put32(bytes, length + static_cast<uint32_t>(lie));
        bytes.insert(bytes.end(), padded.begin(), padded.end());
        Put32(bytes, length);
        return *this;
    }
    NgBuilder &Section() {
        std::vector<uint8_t> body;
        Put32(body, kPcapngByteOrderMagic);
        Put16(body, 1);
        Put16(body, 0);
        Put32(body, 0xFFFFFFFF);
        Put32(body, 0xFFFFFFFF);
        return Block(kPcapngSectionHeader, body);
    }
    // resolution: the if_tsresol byte, or -1 for none.
    NgBuilder &Interface(uint16_t linkType, int resolution = -1, uint32_t snap = 0) {
        std::vector<uint8_t> body;
        Put16(body, linkType);
        Put16(body, 0);
        Put32(body, snap);
        if (resolution >= 0) {
            Put16(body, 9);
            Put16(body, 1);
            body.push_back(static_cast<uint8_t>(resolution));
            body.insert(body.end(), 3, 0);
            Put16(body, 0);
            Put16(body, 0);
        }
        return Block(kPcapngInterface, body);
    }
    NgBuilder &Packet(uint32_t interface, uint64_t units, const std::vector<uint8_t> &data, int32_t capturedLie = 0) {
        std::vector<uint8_t> body;
        Put32(body, interface);
        Put32(body, static_cast<uint32_t>(units >> 32));
        Put32(body, static_cast<uint32_t>(units));
        Put32(body, static_cast<uint32_t>(data.size()) + static_cast<uint32_t>(capturedLie));
        Put32(body, static_cast<uint32_t>(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        return Block(kPcapngEnhancedPacket, body);
    }
    NgBuilder &Simple(uint32_t original, const std::vector<uint8_t> &data) {
        std::vector<uint8_t> body;
        Put32(body, original);
        body.insert(body.end(), data.begin(), data.end());
        return Block(kPcapngSimplePacket, body);
    }
};

uint64_t Micro(uint32_t seconds, uint32_t microseconds) { return uint64_t{seconds} * 1000000 + microseconds; }

struct Read {
    std::vector<CaptureFrame> frames;
    std::vector<std::vector<uint8_t>> data;
    ReadStatus ending;
};

class PcapngTest : public ::testing::Test {
protected:
    int Open(const std::vector<uint8_t> &bytes, std::string *error = nullptr) {
        WriteFile(path_, bytes);
        return reader_.Open(path_.c_str(), error);
    }
    Read ReadAll() {
        Read read;
        CaptureFrame frame;
        while ((read.ending = reader_.Next(&frame)) == ReadStatus::Frame) {
            read.frames.push_back(frame);
            read.data.emplace_back(frame.data.begin(), frame.data.end());
        }
        return read;
    }
    std::vector<std::string> Notices() {
        std::vector<std::string> notices;
        for (std::string text; reader_.TakeNotice(&text);) notices.push_back(text);
        return notices;
    }
    testing::ZoneGuard zone_{"UTC"};
    TempDir dir_;
    std::string path_ = dir_.file("test.pcapng");
    CaptureReader reader_;
};

TEST_F(PcapngTest, ReadsBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        NgBuilder ng{bigEndian};
        ng.Section().Interface(1).Packet(0, Micro(kTen, 250000), Pattern(60, 1)).Packet(0, Micro(kTen + 1, 7000),
                                                                                       Pattern(61, 2));
        std::string error;
        ASSERT_EQ(Open(ng.bytes, &error), 1) << error;
        EXPECT_EQ(reader_.format(), CaptureFormat::Pcapng);
        EXPECT_EQ(reader_.startTime().hour, 10);
        EXPECT_EQ(reader_.startTime().milliseconds, 250);
        EXPECT_EQ(reader_.midnight(), kMidnight);
        Read read = ReadAll();
        EXPECT_EQ(read.ending, ReadStatus::End);
        ASSERT_EQ(read.frames.size(), 2u);
        EXPECT_EQ(read.frames[0].offset, 28 + 20);
        EXPECT_EQ(read.frames[0].sequence, 1u);
        EXPECT_EQ(read.frames[0].timestamp, 36000250u);
        EXPECT_EQ(read.data[0], Pattern(60, 1));
        EXPECT_EQ(read.frames[1].sequence, 2u);
        EXPECT_EQ(read.frames[1].timestamp, 36001007u);
        EXPECT_EQ(read.data[1], Pattern(61, 2));
    }
}

TEST_F(PcapngTest, TimeResolutionsOfEachInterface) {
    NgBuilder ng;
    ng.Section()
        .Interface(1, 9)          // nanoseconds
        .Interface(1, 0x80 | 10)  // 1/1024 s
        .Interface(1, 3)          // milliseconds
        .Packet(0, uint64_t{kTen} * 1000000000 + 123456789, Pattern(60, 1))
        .Packet(1, uint64_t{kTen} * 1024 + 512, Pattern(60, 2))
        .Packet(2, uint64_t{kTen} * 1000 + 999, Pattern(60, 3));
    ASSERT_EQ(Open(ng.bytes), 1);
    Read read = ReadAll();
    ASSERT_EQ(read.frames.size(), 3u);
    EXPECT_EQ(read.frames[0].timestamp, 36000123u);
    EXPECT_EQ(read.frames[1].timestamp, 36000500u);
    EXPECT_EQ(read.frames[2].timestamp, 36000999u);
}

TEST_F(PcapngTest, FramesOfOtherLinkTypesAreLeftOutWithOneNotice) {
    NgBuilder ng;
    ng.Section()
        .Interface(1)
        .Interface(101) // raw IP
        .Interface(1)
        .Packet(0, Micro(kTen, 0), Pattern(60, 1))
        .Packet(1, Micro(kTen, 1000), Pattern(40, 2))
        .Packet(2, Micro(kTen, 2000), Pattern(60, 3))
        .Packet(1, Micro(kTen, 3000), Pattern(40, 4));
    ASSERT_EQ(Open(ng.bytes), 1);
    Read read = ReadAll();
    EXPECT_EQ(read.ending, ReadStatus::End);
    ASSERT_EQ(read.frames.size(), 2u);
    // Numbered by their place among all packets, as other tools number them.
    EXPECT_EQ(read.frames[0].sequence, 1u);
    EXPECT_EQ(read.frames[1].sequence, 3u);
    EXPECT_EQ(read.data[1], Pattern(60, 3));
    std::vector<std::string> notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "pcapng interface 1 of section 1 has link type 101, not Ethernet: its frames are left out");
}

TEST_F(PcapngTest, ANewSectionStartsItsOwnInterfacesAndByteOrder) {
    NgBuilder first;
    first.Section().Interface(1).Packet(0, Micro(kTen, 0), Pattern(60, 1));
    NgBuilder second{true};
    second.Section().Interface(1, 9).Packet(0, uint64_t{kTen + 2} * 1000000000, Pattern(70, 2));
    std::vector<uint8_t> bytes = first.bytes;
    bytes.insert(bytes.end(), second.bytes.begin(), second.bytes.end());
    ASSERT_EQ(Open(bytes), 1);
    Read read = ReadAll();
    EXPECT_EQ(read.ending, ReadStatus::End);
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[1].timestamp, 36002000u);
    EXPECT_EQ(read.data[1], Pattern(70, 2));

    // An interface of the first section does not exist in the second.
    NgBuilder stale{true};
    stale.Section().Packet(0, 0, Pattern(60, 3));
    bytes = first.bytes;
    bytes.insert(bytes.end(), stale.bytes.begin(), stale.bytes.end());
    ASSERT_EQ(Open(bytes), 1);
    read = ReadAll();
    EXPECT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.ending, ReadStatus::CutShort);
    EXPECT_NE(reader_.damage().find("names interface 0, which its section does not describe"), std::string::npos)
        << reader_.damage();
}

TEST_F(PcapngTest, SimplePacketsTakeTheSnapLengthAndThePreviousTime) {
    NgBuilder ng;
    ng.Section().Interface(1, -1, 50).Packet(0, Micro(kTen, 5000), Pattern(60, 1)).Simple(80, Pattern(60, 2));
    ASSERT_EQ(Open(ng.bytes), 1);
    Read read = ReadAll();
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.data[1], Pattern(50, 2));
    EXPECT_EQ(read.frames[1].storedLength, 50u);
    EXPECT_EQ(read.frames[1].timestamp, 36000005u);
    EXPECT_EQ(read.frames[1].sequence, 2u);
}

TEST_F(PcapngTest, OtherBlocksArePassedOver) {
    NgBuilder ng;
    ng.Section().Block(4, Pattern(10, 9)).Interface(1).Block(5, Pattern(33, 9)).Packet(0, Micro(kTen, 0), Pattern(60, 1));
    ASSERT_EQ(Open(ng.bytes), 1);
    Read read = ReadAll();
    EXPECT_EQ(read.ending, ReadStatus::End);
    EXPECT_EQ(read.frames.size(), 1u);
}

TEST_F(PcapngTest, LengthsThatLieEndTheFileWithAMessage) {
    struct Case {
        const char *name;
        std::function<void(NgBuilder &)> build;
        const char *damage; // empty: a plain cut at the end of the file
    } cases[] = {
        {"block length not a multiple of 4", [](NgBuilder &ng) { ng.Block(5, Pattern(80, 2), 2); },
         "claims a length of 94 bytes"},
        {"closing length differs", [](NgBuilder &ng) { ng.Block(5, Pattern(80, 2), 8).Block(5, Pattern(20, 3)); },
         "ends with length"},
        {"captured bytes beyond the block", [](NgBuilder &ng) { ng.Packet(0, 0, Pattern(60, 2), 400); },
         "claims 460 captured bytes"},
        {"block length below its header", [](NgBuilder &ng) { ng.Block(kPcapngEnhancedPacket, {}, -8); },
         "claims a length of 4 bytes"},
        {"file ends inside a block", [](NgBuilder &ng) {
             ng.Packet(0, 0, Pattern(60, 2));
             ng.bytes.resize(ng.bytes.size() - 10);
         }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NgBuilder ng;
        ng.Section().Interface(1).Packet(0, Micro(kTen, 0), Pattern(60, 1));
        c.build(ng);
        ASSERT_EQ(Open(ng.bytes), 1);
        Read read = ReadAll();
        EXPECT_EQ(read.frames.size(), 1u);
        EXPECT_EQ(read.ending, ReadStatus::CutShort);
        if (*c.damage == '\0')
            EXPECT_EQ(reader_.damage(), "");
        else
            EXPECT_NE(reader_.damage().find(c.damage), std::string::npos) << reader_.damage();
    }
}

TEST_F(PcapngTest, ASectionHeaderCutShortOpensAndEndsAtOnce) {
    ASSERT_EQ(Open({0x0A, 0x0D, 0x0D, 0x0A, 0x1C, 0, 0, 0, 0x4D, 0x3C, 0x2B, 0x1A}), 1);
    Read read = ReadAll();
    EXPECT_TRUE(read.frames.empty());
    EXPECT_EQ(read.ending, ReadStatus::CutShort);
}

TEST_F(PcapngTest, PagesAndSeeksCountFramesFromTheStart) {
    NgBuilder ng;
    ng.Section().Interface(1);
    for (uint32_t i = 0; i < 7; ++i) {
        if (i == 3) ng.Interface(1); // a description between two packets
        ng.Packet(0, Micro(kTen, i * 1000), Pattern(60, static_cast<uint8_t>(i)));
    }
    ASSERT_EQ(Open(ng.bytes), 1);
    CapturePager pager(3);
    std::vector<uint32_t> numbers;
    for (;;) {
        PageRead read = ReadCurrentPage(reader_, pager, [&](const CaptureFrame &f) { numbers.push_back(f.sequence); });
        if (read.ending != ReadStatus::Frame || !pager.Next()) break;
    }
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(pager.Previous());
    numbers.clear();
    ReadCurrentPage(reader_, pager, [&](const CaptureFrame &f) { numbers.push_back(f.sequence); });
    EXPECT_EQ(numbers, (std::vector<uint32_t>{4, 5, 6}));
}

TEST_F(PcapngTest, TheWriterWritesWhatTheReaderReadsBack) {
    PcapWriter writer;
    ASSERT_EQ(writer.Create(path_.c_str(), PcapFlavor::Pcapng), 1);
    ASSERT_EQ(writer.WriteFrame(kTen, 250000, Pattern(61, 1), 61), 1);
    ASSERT_EQ(writer.WriteFrame(kTen + 3, 999999, Pattern(1514, 2), 3000), 1);
    ASSERT_EQ(writer.Close(), 1);
    std::string error;
    ASSERT_EQ(reader_.Open(path_.c_str(), &error), 1) << error;
    Read read = ReadAll();
    EXPECT_EQ(read.ending, ReadStatus::End);
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[0].timestamp, 36000250u);
    EXPECT_EQ(read.data[0], Pattern(61, 1));
    EXPECT_EQ(read.frames[1].timestamp, 36003999u);
    EXPECT_EQ(read.data[1], Pattern(1514, 2));
}

TEST_F(PcapngTest, StandardInputIsReadWithoutSeeking) {
    NgBuilder ng;
    ng.Section().Interface(1).Packet(0, Micro(kTen, 0), Pattern(60, 1)).Packet(0, Micro(kTen, 1000), Pattern(60, 2));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], ng.bytes.data(), ng.bytes.size()), static_cast<ssize_t>(ng.bytes.size()));
    close(pipeFds[1]);
    int savedStdin = dup(STDIN_FILENO);
    dup2(pipeFds[0], STDIN_FILENO);
    close(pipeFds[0]);
    std::string error;
    int opened = reader_.Open("-", &error);
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    ASSERT_EQ(opened, 1) << error;
    EXPECT_EQ(reader_.Seek(0), 1);
    Read read = ReadAll();
    EXPECT_EQ(read.ending, ReadStatus::End);
    EXPECT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(reader_.Seek(0), 0) << "a pipe cannot go back";
}

} // namespace
} // namespace qmx
