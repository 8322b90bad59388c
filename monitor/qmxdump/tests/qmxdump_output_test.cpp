// qmxdump_output_test.cpp - qmxdump's printed tree and its options, over
// the small test decoders (LNK at level 1, NET at level 3, APP at level 5),
// and its exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture_bytes.h"
#include "qmxdump_process.h"
#include "zephrane/registry.h"

namespace qmx::dump {
namespace {

using qmx::testing::AppendRecord;
using qmx::testing::WriteFile;
using testing::DumpRegistry;
using testing::Outcome;
using testing::RunQmxdump;
using testing::Sample;
using testing::RunningProgram;
using testing::TestPlugin;

// Frame 1 (01:02:03.004) walks LNK, NET and APP; frame 2 (25:00:00.000)
// walks LNK and NET.
const char kFrame1[] =
    "       1  01:02:03.004  LNK  type 0001\n"
    "  Type:         0001\n"
    "  Frame length: 6\n"
    "  NET  proto 7\n"
    "    Protocol: 7\n"
    "    Flags:    00\n"
    "    APP  data 2 bytes\n"
    "      Line 0\n"
    "      Line 1\n"
    "      Line 2\n"
    "      Line 3\n"
    "      Line 4\n";
const char kFrame2[] =
    "       2  25:00:00.000  LNK  type 0001\n"
    "  Type:         0001\n"
    "  Frame length: 4\n"
    "  NET  proto 6\n"
    "    Protocol: 6\n"
    "    Flags:    00\n";

class QmxdumpTest : public ::testing::Test {
protected:
    QmxdumpTest() {
        std::vector<uint8_t> bytes(kCaptureHeaderSize);
        EncodeCaptureHeader(CaptureStartTime{2024, 3, 5, 8, 10, 0, 0, 0},
                            std::span<uint8_t, kCaptureHeaderSize>(bytes.data(), kCaptureHeaderSize));
        AppendRecord(bytes, 1, 3723004, {0x00, 0x01, 0x07, 0x00, 0xAA, 0xBB});
        AppendRecord(bytes, 2, 90000000, {0x00, 0x01, 0x06, 0x00});
        WriteFile(capture_, bytes);
    }
    Outcome Run(std::vector<std::string> args) {
        args.push_back(capture_);
        return RunQmxdump(registry_, args);
    }

    DumpRegistry registry_{{TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")}};
    std::string capture_ = registry_.file("two.qmx");
};

TEST_F(QmxdumpTest, PrintsTheTreeInDisplayOrder) {
    Outcome o = Run({});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string(kFrame1) + kFrame2);
    // Status texts go to stderr only.
    EXPECT_NE(o.err.find("4 protocol parsers registered"), std::string::npos) << o.err;
}

TEST_F(QmxdumpTest, OptionsChooseTheRows) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--levels", "1111111"}, std::string(kFrame1) + kFrame2},
        {{"--no-details"},
         "       1  01:02:03.004  LNK  type 0001\n"
         "  NET  proto 7\n"
         "    APP  data 2 bytes\n"
         "       2  25:00:00.000  LNK  type 0001\n"
         "  NET  proto 6\n"},
        // Level 1 off: NET becomes the top-level row, APP nests under it.
        {{"--levels", "0", "--no-details"},
         "       1  01:02:03.004  NET  proto 7\n"
         "  APP  data 2 bytes\n"
         "       2  25:00:00.000  NET  proto 6\n"},
        // Level 3 off: APP nests under the last row inserted, LNK's.
        {{"--levels", "110"},
         "       1  01:02:03.004  LNK  type 0001\n"
         "  Type:         0001\n"
         "  Frame length: 6\n"
         "  APP  data 2 bytes\n"
         "    Line 0\n"
         "    Line 1\n"
         "    Line 2\n"
         "    Line 3\n"
         "    Line 4\n"
         "       2  25:00:00.000  LNK  type 0001\n"
         "  Type:         0001\n"
         "  Frame length: 4\n"},
        // Every one of the seven characters counts.
        {{"--levels", "00001"}, "       1  01:02:03.004  APP  data 2 bytes\n"
                                "  Line 0\n"
                                "  Line 1\n"
                                "  Line 2\n"
                                "  Line 3\n"
                                "  Line 4\n"},
        {{"--levels", "11110", "--no-details"},
         "       1  01:02:03.004  LNK  type 0001\n"
         "  NET  proto 7\n"
         "       2  25:00:00.000  LNK  type 0001\n"
         "  NET  proto 6\n"},
        {{"--frames", "2"}, kFrame2},
        {{"--frames", "1-1"}, kFrame1},
        {{"--frames", "3-9"}, ""},
        // The content filter: only the chosen protocol's rows, at the top.
        {{"--protocol", "net - TEST network", "--no-details"},
         "       1  01:02:03.004  NET  proto 7\n"
         "       2  25:00:00.000  NET  proto 6\n"},
        {{"--protocol", "NET - Test Network", "--value", "7", "--type", "BYTE", "--offset", "0"},
         "       1  01:02:03.004  NET  proto 7\n"
         "  Protocol: 7\n"
         "  Flags:    00\n"},
        {{"--protocol", "APP - Test Application", "--value", "43707", "--type", "WORD", "--no-details"},
         "       1  01:02:03.004  APP  data 2 bytes\n"},
        {{"--protocol", "NET - Test Network", "--value", "999", "--no-details"},
         "       1  01:02:03.004  NET  proto 7\n"
         "       2  25:00:00.000  NET  proto 6\n"},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.out);
    }
}

TEST_F(QmxdumpTest, UnknownProtocolIsNamedOnStderr) {
    Outcome o = Run({"--protocol", "NOPE"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("no decoder named \"NOPE\""), std::string::npos) << o.err;
}

TEST_F(QmxdumpTest, ExitStatuses) {
    std::string pcapng = registry_.file("x.pcapng");
    WriteFile(pcapng, {0x0A, 0x0D, 0x0D, 0x0A, 0x1C, 0, 0, 0, 0x4D, 0x3C, 0x2B, 0x1A, 1, 0, 0, 0});
    qmx::testing::PcapBuilder tokenRing;
    tokenRing.linkType = 6;
    std::string tokenRingPath = registry_.file("tr.pcap");
    WriteFile(tokenRingPath, tokenRing.Header().bytes);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *err;
    } cases[] = {
        {{registry_.file("missing.qmx")}, 1, "cannot open"},
        {{pcapng}, 0, "cut short by the end of the file"}, // a section header without its end
        {{tokenRingPath}, 1, "link type"},
        {{registry_.file("")}, 1, "directory"},
        {{"--page", "2", "--rows-per-page", "2", capture_}, 1, "no page 2"},
        {{}, 2, "no FILE"},
        {{"--levels", "2", capture_}, 2, "--levels"},
        {{"--bogus", capture_}, 2, "unknown option --bogus"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        Outcome o = RunQmxdump(registry_, c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
    Outcome help = RunQmxdump(registry_, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: qmxdump", 0), 0u) << help.out;
}

TEST_F(QmxdumpTest, OutputThatCannotBeWrittenFails) {
    Outcome o = RunQmxdump(registry_, {capture_}, "/dev/full");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot write the output"), std::string::npos) << o.err;
}

TEST_F(QmxdumpTest, RecordCutShortIsReportedAfterTheRest) {
    std::vector<uint8_t> bytes = qmx::testing::ReadFile(capture_);
    bytes.resize(bytes.size() - 1);
    WriteFile(capture_, bytes);
    Outcome o = Run({});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kFrame1);
    EXPECT_NE(o.err.find("the record at offset 50 is cut short"), std::string::npos) << o.err;
}

// Rows of LNK-only frames as --levels 110 --no-details prints them.
std::string LnkRows(uint32_t first, uint32_t last) {
    std::string rows;
    for (uint32_t i = first; i <= last; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%8u  00:00:00.%03u  LNK  type 0001\n", i, i);
        rows += line;
    }
    return rows;
}

TEST(QmxdumpPaging, PagesCountAsTheMonitorsPageStarts) {
    DumpRegistry registry({TestPlugin("tp_link"), TestPlugin("tp_net")});
    for (uint32_t records : {5u, 4u}) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 1; i <= records; ++i) AppendRecord(bytes, i, i, {0x00, 0x01, 0x06, 0x00});
        std::string path = registry.file("bare.cap");
        WriteFile(path, bytes);
        struct Case {
            int page;
            int status;
            std::string out;
        };
        std::vector<Case> cases = {{0, 0, LnkRows(1, 2)}, {1, 0, LnkRows(3, 4)}};
        if (records == 5) {
            cases.push_back({2, 0, LnkRows(5, 5)});
            cases.push_back({3, 1, ""});
        } else {
            // Exactly two full pages: page 2 exists and is empty; page 3 does not.
            cases.push_back({2, 0, ""});
            cases.push_back({3, 1, ""});
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(records) + " records, page " + std::to_string(c.page));
            Outcome o = RunQmxdump(registry, {"--levels", "110", "--no-details", "--page", std::to_string(c.page),
                                              "--rows-per-page", "2", path});
            EXPECT_EQ(o.status, c.status) << o.err;
            EXPECT_EQ(o.out, c.out);
        }
    }
    // The default page holds 500 records.
    std::vector<uint8_t> bytes;
    for (uint32_t i = 1; i <= 501; ++i) AppendRecord(bytes, i, 0, {0x00, 0x01});
    std::string path = registry.file("many.cap");
    WriteFile(path, bytes);
    Outcome o = RunQmxdump(registry, {"--levels", "110", "--no-details", "--page", "1", path});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "     501  00:00:00.000  LNK  type 0001\n");
}

// The page table grows with the file: pages past the hundredth are there.
TEST(QmxdumpPaging, EveryPageOfALongFileCanBeChosen) {
    DumpRegistry registry({TestPlugin("tp_link"), TestPlugin("tp_net")});
    std::vector<uint8_t> bytes;
    for (uint32_t i = 1; i <= 250; ++i) AppendRecord(bytes, i, i, {0x00, 0x01, 0x06, 0x00});
    const std::string path = registry.file("long.cap");
    WriteFile(path, bytes);
    struct Case {
        int page;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {100, 0, LnkRows(201, 202)},
        {124, 0, LnkRows(249, 250)},
        {125, 0, ""}, // the file ends with page 124: page 125 is there and empty
        {126, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        Outcome o = RunQmxdump(registry, {"--levels", "110", "--no-details", "--page", std::to_string(c.page),
                                          "--rows-per-page", "2", path});
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, c.out);
    }
}

// A damaged registry is named on stderr as such; without decoders nothing can
// be decoded, which is a failure, and the file is left as it is (the shipped
// decoders are not registered into it).
TEST(QmxdumpRegistry, ADamagedRegistryIsReported) {
    DumpRegistry registry({TestPlugin("tp_link"), TestPlugin("tp_net"), TestPlugin("tp_app")});
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, 1, 0, {0x00, 0x01, 0x07, 0x00});
    std::string capture = registry.file("one.cap");
    WriteFile(capture, bytes);
    zephrane::registry::UseDatabase(""); // folds the log into the file
    std::filesystem::resize_file(registry.path(), 4096);
    std::ifstream in(registry.path(), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Outcome o = RunQmxdump(registry, {capture});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("zephrane registry: " + registry.path() + ": the database is damaged"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("no decoder could be loaded"), std::string::npos) << o.err;
    std::ifstream again(registry.path(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}

// The first start: a registry without the decoder list gets the list shipped
// beside the program, once, and the file decodes as with a registered list.
TEST(QmxdumpRegistry, TheFirstStartRegistersTheShippedDecoders) {
    DumpRegistry shipped{testing::ShippedDecoders{}};
    Outcome expected = RunQmxdump(shipped, {Sample("demo.pcap")});
    DumpRegistry empty(std::vector<std::string>{});
    zephrane::registry::UseDatabase(empty.path());
    ASSERT_EQ(zephrane::registry::DeleteKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX\\ParsingDLL"),
              zephrane::registry::REG_OK);
    zephrane::registry::UseDatabase("");
    Outcome first = RunQmxdump(empty, {Sample("demo.pcap")});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("qmxdump: registered the shipped decoders from "), std::string::npos) << first.err;
    EXPECT_EQ(first.out, expected.out);
    Outcome second = RunQmxdump(empty, {Sample("demo.pcap")});
    EXPECT_EQ(second.err.find("registered the shipped"), std::string::npos) << second.err;
    EXPECT_EQ(second.out, expected.out);
}

// A list whose plug-ins all fail to load decodes nothing: exit 1 and how to
// register the decoders.
TEST(QmxdumpRegistry, NoLoadableDecoderIsAFailure) {
    DumpRegistry broken({"/nonexistent/qpdnone.so"});
    Outcome o = RunQmxdump(broken, {Sample("demo.pcap")});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("register the decoder plug-ins with: zreg import "), std::string::npos) << o.err;
}

// Decoders that select themselves at the same offset: every frame ends at
// the looping layer, the run ends, and the decoder is named once.
TEST(QmxdumpLoops, ALoopingDecoderEndsEachFrameAndIsNamedOnce) {
    DumpRegistry registry({TestPlugin("tp_link"), TestPlugin("tp_loop")});
    std::vector<uint8_t> bytes;
    for (uint32_t i = 1; i <= 300; ++i) AppendRecord(bytes, i, 0, {0x00, static_cast<uint8_t>(i % 2 ? 0x05 : 0x06), 0xAA});
    std::string path = registry.file("loops.cap");
    WriteFile(path, bytes);
    RunningProgram run(registry, testing::QmxdumpArgv({"--no-details", path}));
    for (int waited = 0; waited < 3000 && !run.Ended(); ++waited) usleep(10000);
    ASSERT_TRUE(run.Ended()) << "qmxdump still runs after 30 s";
    Outcome o = run.Wait();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 150 * 2 + 150 * 3) << "LNK SELF; LNK PING PONG";
    EXPECT_EQ(o.out.rfind("       1  00:00:00.000  LNK  type 0005\n  SELF  at 2\n"
                          "       2  00:00:00.000  LNK  type 0006\n  PING  at 2\n    PONG  at 2\n",
                          0),
              0u)
        << o.out.substr(0, 200);
    for (const char *name : {"SELF - Test Self Loop", "PING - Test Ping"}) {
        std::string line = std::string("qmxdump: Decoder ") + name + " makes no progress; its frames end there\n";
        size_t first = o.err.find(line);
        EXPECT_NE(first, std::string::npos) << o.err;
        EXPECT_EQ(o.err.find(line, first + 1), std::string::npos) << "named more than once:\n" << o.err;
    }
}

} // namespace
} // namespace qmx::dump
