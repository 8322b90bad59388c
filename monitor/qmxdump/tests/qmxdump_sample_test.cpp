// qmxdump_sample_test.cpp - qmxdump over the bundled sample with the
// shipped decoders: both formats print the same tree, and the content
// filter picks exactly the frames its bytes select.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "capture_reader.h"
#include "parser_table.h"
#include "qmxdump_process.h"

namespace qmx::dump {
namespace {

using testing::DumpRegistry;
using testing::Outcome;
using testing::RunQmxdump;
using testing::Sample;

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool IsTopLevel(const std::string &line) {
    static const std::regex kPrefix("^ *[0-9]{1,8}  [0-9]{2,}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}  .*");
    return std::regex_match(line, kPrefix);
}

// The frames of the sample, straight from its bytes.
std::vector<std::vector<uint8_t>> SampleFrames() {
    CaptureReader reader;
    std::string error;
    EXPECT_EQ(reader.Open(Sample("demo.pcap").c_str(), &error), 1) << error;
    std::vector<std::vector<uint8_t>> frames;
    CaptureFrame frame;
    while (reader.Next(&frame) == ReadStatus::Frame) frames.emplace_back(frame.data.begin(), frame.data.end());
    return frames;
}

// The TCP payload of an IPv4 TCP frame, or nothing.
struct TcpView {
    bool tcp = false;
    uint16_t destinationPort = 0;
    std::string payload;
};
TcpView Tcp(const std::vector<uint8_t> &f) {
    TcpView v;
    if (f.size() < 34 || f[12] != 0x08 || f[13] != 0x00 || f[23] != 6) return v;
    size_t tcp = 14 + static_cast<size_t>(f[14] & 0x0F) * 4;
    if (f.size() < tcp + 20) return v;
    v.tcp = true;
    v.destinationPort = static_cast<uint16_t>(f[tcp + 2] << 8 | f[tcp + 3]);
    size_t payload = tcp + static_cast<size_t>(f[tcp + 12] >> 4) * 4;
    size_t ipEnd = 14 + static_cast<size_t>(f[16] << 8 | f[17]);
    if (payload < std::min(ipEnd, f.size())) v.payload.assign(f.begin() + static_cast<long>(payload),
                                                              f.begin() + static_cast<long>(std::min(ipEnd, f.size())));
    return v;
}

class SampleTest : public ::testing::Test {
protected:
    DumpRegistry registry_{testing::ShippedDecoders{}};
    std::vector<std::vector<uint8_t>> frames_ = SampleFrames();
};

TEST_F(SampleTest, BothFormatsPrintTheSameTree) {
    Outcome pcap = RunQmxdump(registry_, {Sample("demo.pcap")});
    Outcome qmx = RunQmxdump(registry_, {Sample("demo.qmx")});
    ASSERT_EQ(pcap.status, 0) << pcap.err;
    ASSERT_EQ(qmx.status, 0) << qmx.err;
    EXPECT_EQ(pcap.out, qmx.out);
    std::vector<std::string> lines = Lines(qmx.out);
    size_t topLevel = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), IsTopLevel));
    // Every frame is Ethernet, so every frame has its top-level row.
    EXPECT_EQ(topLevel, frames_.size());
    EXPECT_GT(lines.size(), 3 * frames_.size());
}

TEST_F(SampleTest, TcpDestinationPort80) {
    size_t expected = static_cast<size_t>(std::count_if(frames_.begin(), frames_.end(), [](const auto &f) {
        TcpView v = Tcp(f);
        return v.tcp && v.destinationPort == 80;
    }));
    ASSERT_GT(expected, 0u);
    Outcome o = RunQmxdump(registry_, {"--protocol", "TCP - Transmission Control Protocol", "--value", "80", "--type",
                                       "WORD", "--offset", "2", Sample("demo.qmx")});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    size_t rows = 0;
    for (const std::string &line : lines) {
        if (!IsTopLevel(line)) {
            EXPECT_EQ(line.rfind("  ", 0), 0u) << line; // the TCP layer's detail lines
            EXPECT_EQ(line.rfind("    ", 0), std::string::npos) << line; // nothing nested deeper
            continue;
        }
        ++rows;
        EXPECT_NE(line.find("TCP  "), std::string::npos) << line;
        EXPECT_NE(line.find("dest port: 80"), std::string::npos) << line;
    }
    EXPECT_EQ(rows, expected);
}

TEST_F(SampleTest, HttpRequestsBeginningWithGet) {
    ParserTable table;
    table.LoadDecoders("SOFTWARE\\Zephrane\\Apps\\QMX", nullptr);
    std::string http;
    for (int i = 0; i < table.entryCount(); ++i)
        if (std::string(table.entry(i).name).rfind("HTTP", 0) == 0) http = table.entry(i).name;
    if (http.empty()) GTEST_SKIP() << "no HTTP decoder in this build";
    size_t expected = static_cast<size_t>(std::count_if(frames_.begin(), frames_.end(), [](const auto &f) {
        return Tcp(f).payload.rfind("GET", 0) == 0;
    }));
    ASSERT_GT(expected, 0u);
    Outcome o = RunQmxdump(registry_, {"--protocol", http, "--value", "GET", "--type", "STRING", "--no-details",
                                       Sample("demo.pcap")});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    EXPECT_EQ(lines.size(), expected) << o.out;
    for (const std::string &line : lines) EXPECT_TRUE(IsTopLevel(line)) << line;
}

TEST_F(SampleTest, APageOfTheSample) {
    Outcome o = RunQmxdump(registry_, {"--page", "1", "--rows-per-page", "10", "--no-details", "--levels", "1",
                                       Sample("demo.qmx")});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> first;
    for (const std::string &line : Lines(o.out))
        if (IsTopLevel(line)) first.push_back(line.substr(0, 8));
    ASSERT_EQ(first.size(), 10u) << o.out;
    EXPECT_EQ(first.front(), "      11");
    EXPECT_EQ(first.back(), "      20");
}

} // namespace
} // namespace qmx::dump
