// qmxdump_pipeline_test.cpp - qmxdump as a stage of a pipeline: filter
// expressions keep the frames tcpdump keeps, --json lines validate against
// the schema in docs/ (Python's jsonschema and jq), and the three-thread run
// writes exactly what the one-thread run writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "capture_reader.h"
#include "qmxdump_process.h"

namespace qmx::dump {
namespace {

using testing::DumpRegistry;
using testing::Outcome;
using testing::RunProgram;
using testing::RunQmxdump;
using testing::Sample;
using testing::ShippedDecoders;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

Bytes Ethernet(uint16_t type, const Bytes &payload) {
    Bytes b = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0, 0x01};
    Put16(b, type);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes Transport(uint8_t protocol, uint16_t source, uint16_t destination, uint8_t tcpFlags, const Bytes &data) {
    Bytes b;
    Put16(b, source);
    Put16(b, destination);
    if (protocol == 6) {
        b.insert(b.end(), {0, 0, 0, 1, 0, 0, 0, 0, 0x50, tcpFlags, 0x20, 0, 0, 0, 0, 0});
    } else {
        Put16(b, static_cast<uint16_t>(8 + data.size()));
        Put16(b, 0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Ipv4(const uint8_t (&source)[4], const uint8_t (&destination)[4], uint8_t protocol, const Bytes &payload) {
    Bytes b = {0x45, 0};
    Put16(b, static_cast<uint16_t>(20 + payload.size()));
    b.insert(b.end(), {0, 1, 0, 0, 64, protocol, 0, 0});
    b.insert(b.end(), source, source + 4);
    b.insert(b.end(), destination, destination + 4);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum += static_cast<uint32_t>(b[i] << 8 | b[i + 1]);
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    b[10] = static_cast<uint8_t>(~sum >> 8);
    b[11] = static_cast<uint8_t>(~sum);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes Ipv6(uint8_t next, const Bytes &payload) {
    Bytes b = {0x60, 0, 0, 0};
    Put16(b, static_cast<uint16_t>(payload.size()));
    b.insert(b.end(), {next, 64});
    const uint8_t source[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t destination[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    b.insert(b.end(), source, source + 16);
    b.insert(b.end(), destination, destination + 16);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// An Ethernet frame with an 802.1Q tag of the VLAN id before its type.
Bytes Tagged(uint16_t vlan, Bytes frame) {
    Bytes tag;
    Put16(tag, 0x8100);
    Put16(tag, vlan);
    frame.insert(frame.begin() + 12, tag.begin(), tag.end());
    return frame;
}

// The frames of a capture file.
std::vector<Bytes> FramesOf(const std::string &path) {
    std::vector<Bytes> frames;
    CaptureReader reader;
    std::string error;
    EXPECT_EQ(reader.Open(path.c_str(), &error), 1) << error;
    CaptureFrame frame;
    while (reader.Next(&frame) == ReadStatus::Frame) frames.emplace_back(frame.data.begin(), frame.data.end());
    return frames;
}

// The sample's frames, then frames the sample lacks: IPv6, VLAN tags,
// several TCP flags, a 10.1.x network, and an FTP command whose text holds
// bytes that are not UTF-8.
std::vector<Bytes> MixedFrames() {
    std::vector<Bytes> frames = FramesOf(Sample("demo.pcap"));
    const uint8_t a[4] = {10, 1, 2, 3}, b[4] = {10, 1, 9, 9}, c[4] = {192, 168, 7, 1};
    const Bytes ftp = {'U', 'S', 'E', 'R', ' ', 0xC3, 0x28, 0xFF, 'x', 0xE2, 0x82, 0xAC, '\r', '\n'};
    frames.push_back(Ethernet(0x0800, Ipv4(a, b, 6, Transport(6, 40000, 21, 0x18, ftp))));
    frames.push_back(Ethernet(0x0800, Ipv4(a, c, 6, Transport(6, 40001, 8080, 0x02, {}))));
    frames.push_back(Ethernet(0x0800, Ipv4(c, a, 6, Transport(6, 8080, 40001, 0x12, {}))));
    frames.push_back(Ethernet(0x0800, Ipv4(a, c, 6, Transport(6, 40001, 8080, 0x11, {}))));
    frames.push_back(Ethernet(0x0800, Ipv4(b, c, 17, Transport(17, 5353, 53, 0, {1, 2, 3, 4}))));
    frames.push_back(Ethernet(0x86DD, Ipv6(17, Transport(17, 5353, 53, 0, {5, 6, 7, 8}))));
    frames.push_back(Ethernet(0x86DD, Ipv6(6, Transport(6, 443, 50000, 0x12, {}))));
    frames.push_back(Tagged(100, Ethernet(0x0800, Ipv4(a, b, 17, Transport(17, 1000, 2000, 0, {9})))));
    frames.push_back(Tagged(200, Ethernet(0x86DD, Ipv6(6, Transport(6, 50000, 443, 0x02, {})))));
    frames.push_back(Ethernet(0x0800, Ipv4(b, a, 1, {8, 0, 0, 0, 0, 1, 0, 1})));
    return frames;
}

void PutLittle32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A pcap of the frames repeated `rounds` times, frame i (from 0) at i
// milliseconds: the time tells each frame's number back.
void WritePcap(const std::string &path, const std::vector<Bytes> &frames, int rounds = 1) {
    std::string out;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) PutLittle32(out, v);
    uint32_t i = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const Bytes &frame : frames) {
            PutLittle32(out, 1700000000u + i / 1000);
            PutLittle32(out, i % 1000 * 1000);
            PutLittle32(out, static_cast<uint32_t>(frame.size()));
            PutLittle32(out, static_cast<uint32_t>(frame.size()));
            out.append(frame.begin(), frame.end());
            ++i;
        }
    }
    std::ofstream(path, std::ios::binary) << out;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The numbers (from 1) of the frames of a pcap that WritePcap wrote, or a
// selection of them, from their times.
std::vector<uint32_t> FrameNumbersByTime(const std::string &path) {
    std::vector<uint32_t> numbers;
    CaptureReader reader;
    std::string error;
    EXPECT_EQ(reader.Open(path.c_str(), &error), 1) << error;
    CaptureFrame frame;
    // The reader's times count from local midnight of the first frame's
    // day; the test runs with TZ=UTC, and the first written second is known.
    const uint32_t zero = (1700000000u % 86400u) * 1000u;
    while (reader.Next(&frame) == ReadStatus::Frame) numbers.push_back(frame.timestamp - zero + 1);
    return numbers;
}

std::vector<uint32_t> JsonFrameNumbers(const std::string &json) {
    std::vector<uint32_t> numbers;
    static const std::regex kFrame("^\\{\"frame\":([0-9]+),");
    std::istringstream in(json);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kFrame)) numbers.push_back(static_cast<uint32_t>(std::stoul(m[1])));
    }
    return numbers;
}

class QmxdumpPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        WritePcap(mixed_, MixedFrames());
    }
    DumpRegistry registry_{ShippedDecoders{}};
    std::string mixed_ = registry_.file("mixed.pcap");
};

bool HaveProgram(const char *name) {
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST_F(QmxdumpPipeline, FilterExpressionsKeepTheFramesTcpdumpKeeps) {
    if (!HaveProgram("tcpdump")) GTEST_SKIP() << "tcpdump is not installed (scripts/install-deps.sh)";
    const char *expressions[] = {
        "host 10.77.0.53",
        "src host 10.1.2.3",
        "dst host 192.168.7.1",
        "net 10.1.0.0/16",
        "not net 10.0.0.0/8",
        "port 80",
        "udp port 53",
        "tcp dst port 21",
        "portrange 8000-8100",
        "udp portrange 60-70",
        "arp",
        "icmp",
        "proto 17",
        "ip proto \\tcp",
        "ip6",
        "ip6 and tcp",
        "vlan",
        "vlan 100",
        "vlan 200 and ip6",
        "tcp[tcpflags] & tcp-syn != 0",
        "tcp[tcpflags] & (tcp-syn|tcp-ack) == (tcp-syn|tcp-ack)",
        "tcp[13] & 1 = 1",
        "ether[12:2] = 0x0806",
        "ip[8] = 64 and udp",
        "ether host 02:00:00:00:00:01",
        "broadcast",
        "greater 300",
        "less 64",
        "(tcp or udp) and not port 80 and not port 67",
        "icmp or arp or port 69",
    };
    const std::string kept = registry_.file("kept.pcap");
    for (const char *expression : expressions) {
        SCOPED_TRACE(expression);
        Outcome tcpdump = RunProgram(registry_, {"/bin/sh", "-c",
                                                 "exec tcpdump -r \"$0\" -w \"$1\" \"$2\"", mixed_, kept, expression});
        ASSERT_EQ(tcpdump.status, 0) << tcpdump.err;
        const std::vector<uint32_t> expected = FrameNumbersByTime(kept);
        // Every expression of the table keeps some frames and leaves others.
        EXPECT_FALSE(expected.empty());
        EXPECT_LT(expected.size(), MixedFrames().size());
        // The expression as words after the FILE, and as one argument of -f.
        std::istringstream words(expression);
        std::vector<std::string> args = {"--json", "--no-details", mixed_};
        for (std::string word; words >> word;) args.push_back(word);
        Outcome ours = RunQmxdump(registry_, args);
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(JsonFrameNumbers(ours.out), expected);
        Outcome asOption = RunQmxdump(registry_, {"--json", "--no-details", "-f", expression, mixed_});
        EXPECT_EQ(JsonFrameNumbers(asOption.out), expected);
        // A conversion keeps the same frames.
        Outcome converted = RunQmxdump(registry_, {"--write-pcap", kept, "-f", expression, mixed_});
        ASSERT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(FrameNumbersByTime(kept), expected);
    }
}

TEST_F(QmxdumpPipeline, AnExpressionThatDoesNotCompileIsBadUsageWithLibpcapsMessage) {
    struct Case {
        const char *expression;
        const char *message;
    } cases[] = {
        {"tcp portx 80", "syntax error"},
        {"host", "syntax error"},
        {"port 99999", "port"},
        {"net 10.0.0.1/8", "non-network bits"},
        {"ip broadcast", "netmask"},
    };
    for (const Case &c : cases) {
        // Before anything is read or captured: a live capture does not start.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{mixed_, c.expression}, {"--live", "nosuch0", c.expression}}) {
            Outcome ours = RunQmxdump(registry_, args);
            EXPECT_EQ(ours.status, 2) << c.expression;
            EXPECT_NE(ours.err.find(c.message), std::string::npos) << c.expression << ": " << ours.err;
            EXPECT_EQ(ours.err.find("cannot"), std::string::npos) << ours.err;
            EXPECT_NE(ours.err.find("Try 'qmxdump --help'"), std::string::npos) << ours.err;
            EXPECT_TRUE(ours.out.empty()) << c.expression;
        }
    }
}

// Runs the checker of the schema over a --json output: the frame numbers,
// or a failure.
std::vector<uint32_t> CheckedFrames(const DumpRegistry &registry, const std::string &output) {
    Outcome checked = RunProgram(registry, {"/usr/bin/python3", QMX_TESTS_DIR "/check_json_lines.py",
                                            QMX_DOCS_DIR "/qmxdump-frame.schema.json", output});
    EXPECT_EQ(checked.status, 0) << checked.err;
    Outcome jq = RunProgram(registry, {"/bin/sh", "-c", "exec jq -e -c '.layers[0].decoder' \"$0\" >/dev/null",
                                       output});
    EXPECT_EQ(jq.status, 0) << jq.err;
    std::vector<uint32_t> numbers;
    std::istringstream in(checked.out);
    for (uint32_t n; in >> n;) numbers.push_back(n);
    return numbers;
}

std::vector<uint32_t> LanNumbers() {
    std::vector<uint32_t> numbers(FramesOf(Sample("lan.pcap")).size());
    for (uint32_t i = 0; i < numbers.size(); ++i) numbers[i] = i + 1;
    return numbers;
}

TEST_F(QmxdumpPipeline, JsonLinesValidateAgainstTheSchema) {
    if (!HaveProgram("jq")) GTEST_SKIP() << "jq is not installed (scripts/install-deps.sh)";
    const uint32_t total = static_cast<uint32_t>(MixedFrames().size());
    std::vector<uint32_t> all(total);
    for (uint32_t i = 0; i < total; ++i) all[i] = i + 1;
    struct Case {
        std::vector<std::string> args;
        std::vector<uint32_t> frames;  // empty: every frame
    } cases[] = {
        {{"--json", "FILE"}, {}},
        {{"--json", "--no-details", "FILE"}, {}},
        {{"--json", "--single-thread", "FILE"}, {}},
        {{"--json", "--frames", "3-5", "FILE"}, {3, 4, 5}},
        {{"--json", "--levels", "1011", "FILE", "vlan"}, {total - 2, total - 1}},
        {{"--json", "FILE", "tcp", "port", "21"}, {total - 9}},
        // IPv6, VLAN tags, DNS and RPC over TCP.
        {{"--json", Sample("lan.pcap")}, LanNumbers()},
    };
    const std::string output = registry_.file("out.json");
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        for (std::string &arg : args)
            if (arg == "FILE") arg = mixed_;
        SCOPED_TRACE(args.front() + " " + args[1]);
        Outcome ours = RunQmxdump(registry_, args, output);
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(CheckedFrames(registry_, output), c.frames.empty() ? all : c.frames);
    }
    // From standard input, and the FTP text's bytes that are not UTF-8.
    Outcome piped = RunProgram(registry_, {"/bin/sh", "-c", "exec \"$0\" --json - <\"$1\" >\"$2\"",
                                           QMXDUMP_PATH, mixed_, output});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(CheckedFrames(registry_, output), all);
    const std::string json = ReadFile(output);
    // C3 28 and FF are not UTF-8 and become code points; the euro sign stays.
    EXPECT_NE(json.find("USER \\u00c3(\\u00ffx\xE2\x82\xAC"), std::string::npos) << json.substr(0, 400);
}

TEST_F(QmxdumpPipeline, EachLayerNamesItsDecoderLevelAndPlace) {
    if (!HaveProgram("jq")) GTEST_SKIP() << "jq is not installed (scripts/install-deps.sh)";
    const std::string ethernet = "[\"Ethernet - Ethernet Protocol\",1,0,14]";
    const std::string ip = "[\"IP - Internet Protocol\",3,14,20]";
    const std::string tcp = "[\"TCP - Transmission Control Protocol\",4,34,40]";
    const std::string http = "[\"HTTP - HyperText Transfer Protocol\",5,74,0]";
    struct Case {
        std::vector<std::string> options;
        std::string layers;  // of the sample's frame 13, a TCP SYN to port 80
    } cases[] = {
        {{}, "[" + ethernet + "," + ip + "," + tcp + "," + http + "]"},
        {{"--levels", "1101"}, "[" + ethernet + "," + tcp + "," + http + "]"},
        {{"--levels", "0"}, "[" + ip + "," + tcp + "," + http + "]"},
        {{"--protocol", "TCP - Transmission Control Protocol"}, "[" + tcp + "]"},
    };
    const std::string output = registry_.file("layers.json");
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--json", "--frames", "13"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(mixed_);
        ASSERT_EQ(RunQmxdump(registry_, args, output).status, 0);
        Outcome layers = RunProgram(registry_, {"/bin/sh", "-c",
                                                "exec jq -c '[.layers[] | [.decoder, .level, .offset, .length]]' \"$0\"",
                                                output});
        EXPECT_EQ(layers.out, c.layers + "\n") << ::testing::PrintToString(c.options);
    }
}

TEST_F(QmxdumpPipeline, ThreeThreadsWriteWhatOneThreadWrites) {
    // Enough frames for many batches and output blocks to go round; the
    // second sample's RPC calls over TCP are matched with their replies by a
    // table the decoder keeps across frames.
    const std::string big = registry_.file("big.pcap");
    std::vector<Bytes> frames = MixedFrames();
    const std::vector<Bytes> lan = FramesOf(Sample("lan.pcap"));
    frames.insert(frames.end(), lan.begin(), lan.end());
    WritePcap(big, frames, 60);
    const std::vector<std::vector<std::string>> runs = {
        {}, {"--no-details"}, {"--json"}, {"--levels", "1011"}, {"--frames", "100-9000"}, {"-f", "tcp or arp"},
        {"--json", "-f", "ip6 or vlan or tcp port 111"},
        {"--protocol", "TCP - Transmission Control Protocol"},
        // Two frames of each round: batches go on long before they fill.
        {"-f", "udp port 5353"},
    };
    const std::string one = registry_.file("one.txt"), three = registry_.file("three.txt");
    for (const auto &run : runs) {
        std::vector<std::string> args = run;
        args.push_back(big);
        SCOPED_TRACE(args.front());
        std::vector<std::string> single = args;
        single.insert(single.begin(), "--single-thread");
        ASSERT_EQ(RunQmxdump(registry_, single, one).status, 0);
        ASSERT_EQ(RunQmxdump(registry_, args, three).status, 0);
        const std::string expected = ReadFile(one);
        EXPECT_GT(expected.size(), 1000u);
        EXPECT_TRUE(ReadFile(three) == expected) << "the outputs differ";
    }
}

// A frame whose UDP payload is a row of made-up pcap records (header and
// 20 bytes each): where a segment of the file starts inside it, the guess
// at the segment's first record goes wrong.
Bytes Decoy() {
    Bytes payload;
    for (int i = 0; i < 40; ++i) {
        for (uint32_t v : {1700000000u, 0u, 20u, 20u})
            for (int b = 0; b < 4; ++b) payload.push_back(static_cast<uint8_t>(v >> (8 * b)));
        payload.insert(payload.end(), 20, 0x45);
    }
    const uint8_t a[4] = {10, 1, 2, 3}, b[4] = {10, 1, 9, 9};
    return Ethernet(0x0800, Ipv4(a, b, 17, Transport(17, 7, 9999, 0, payload)));
}

TEST_F(QmxdumpPipeline, LargePcapFilesFilteredInSegmentsMatchOneThread) {
    // Files of many segments: the helpers' walks are used where they line
    // up, walked again where a guess went wrong, and the reader takes over
    // at a record longer than the slack between segments or cut by the end.
    std::vector<Bytes> decoys = MixedFrames();
    for (int i = 0; i < 20; ++i) decoys.push_back(Decoy());
    std::vector<Bytes> jumbo = MixedFrames();
    const uint8_t a[4] = {10, 1, 2, 3}, b[4] = {10, 1, 9, 9};
    jumbo.push_back(Ethernet(0x0800, Ipv4(a, b, 17, Transport(17, 5, 53, 0, Bytes(70000, 0x33)))));
    const std::string mixed = registry_.file("segments-mixed.pcap"), cut = registry_.file("segments-cut.pcap"),
                      decoy = registry_.file("segments-decoy.pcap"), big = registry_.file("segments-jumbo.pcap");
    WritePcap(mixed, MixedFrames(), 200);
    const std::string whole = ReadFile(mixed);
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 5);
    WritePcap(decoy, decoys, 40);
    WritePcap(big, jumbo, 20);
    const struct {
        std::string file;
        std::vector<std::string> options;
    } cases[] = {
        {mixed, {"-f", "udp or arp"}},
        {mixed, {"--json", "-f", "tcp[13] & 2 != 0"}},
        {cut, {"-f", "udp or arp"}},
        {decoy, {"-f", "udp dst port 9999"}},
        {decoy, {"--no-details", "-f", "not udp dst port 9999"}},
        {big, {"-f", "udp"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(c.file);
        SCOPED_TRACE(c.file + " " + c.options.back());
        std::vector<std::string> single = args;
        single.insert(single.begin(), "--single-thread");
        const Outcome one = RunQmxdump(registry_, single), three = RunQmxdump(registry_, args);
        EXPECT_GT(one.out.size(), 1000u);
        EXPECT_EQ(three.status, one.status);
        EXPECT_EQ(three.err, one.err);
        EXPECT_TRUE(three.out == one.out) << "the outputs differ";
    }
}

TEST_F(QmxdumpPipeline, ThreeThreadsSayWhatOneThreadSaysInTheSameOrder) {
    // The reading starts before the decoders load, and a small file is read
    // before they are; its messages still come after the loading's.
    const std::string whole = ReadFile(mixed_);
    const std::string cut = registry_.file("cut.pcap"), text = registry_.file("notes.txt");
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 7);
    std::ofstream(text) << "no capture here\n";
    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{cut}, "is cut short by the end of the file"},
        {{"-f", "tcp", cut}, "is cut short by the end of the file"},
        {{"--json", cut}, "is cut short by the end of the file"},
        {{text}, "is not a capture file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> single = c.args;
        single.insert(single.begin(), "--single-thread");
        const Outcome one = RunQmxdump(registry_, single), three = RunQmxdump(registry_, c.args);
        EXPECT_NE(one.err.find(c.message), std::string::npos) << one.err;
        EXPECT_EQ(three.status, one.status);
        EXPECT_EQ(three.err, one.err);
        EXPECT_TRUE(three.out == one.out) << "the outputs differ";
    }
}

} // namespace
} // namespace qmx::dump
