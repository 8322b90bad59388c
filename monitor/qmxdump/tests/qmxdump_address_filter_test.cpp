// qmxdump_address_filter_test.cpp - qmxdump --live with --mac and --ip: the
// capture service's address filter set from the command line, as the
// Filter Settings dialog sets it, over a replay of the sample; and the
// options' bad usage.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "capture_reader.h"
#include "pktlink.h"
#include "qmxdump_process.h"
#include "service_environment.h"
#include "zephrane/registry.h"

namespace qmx::dump {
namespace {

using testing::Outcome;
using testing::RunQmxdump;
using testing::Sample;

// A frame's first row: its number and its time.
const std::regex kFrameRow("^ *[0-9]+  [0-9]{2,}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}  ");

struct Addresses {
    std::vector<std::array<uint8_t, 6>> macs;
    std::vector<std::array<uint8_t, 4>> ips;
};

// The sample's frames that the items pass: Ethernet source or destination
// equal to a MAC item, or for IPv4 frames IP source or destination equal to
// an IP item.
int FramesPassing(const Addresses &items) {
    CaptureReader reader;
    std::string error;
    if (reader.Open(Sample("demo.qmx").c_str(), &error) != 1) return -1;
    CaptureFrame frame;
    int n = 0;
    while (reader.Next(&frame) == ReadStatus::Frame) {
        const auto &d = frame.data;
        bool pass = false;
        for (const auto &mac : items.macs)
            pass = pass || std::memcmp(&d[0], mac.data(), 6) == 0 || std::memcmp(&d[6], mac.data(), 6) == 0;
        const bool ipv4 = d.size() >= 34 && d[12] == 0x08 && d[13] == 0x00;
        for (const auto &ip : items.ips)
            pass = pass || (ipv4 && (std::memcmp(&d[26], ip.data(), 4) == 0 || std::memcmp(&d[30], ip.data(), 4) == 0));
        n += pass ? 1 : 0;
    }
    return n;
}

class AddressFilterRun : public ::testing::Test {
protected:
    AddressFilterRun() {
        namespace reg = zephrane::registry;
        EXPECT_EQ(reg::RegWriteString("SOFTWARE\\Zephrane\\Sniffer\\Replay", "replay0", Sample("demo.qmx").c_str()), 0);
        EXPECT_EQ(reg::RegWriteDword("SOFTWARE\\Zephrane\\Sniffer\\Replay", "Fast", 1), 0);
    }
    // Its own runtime directory (so its own service); the registry below
    // replaces the one it sets up.
    sniffer::testing::ServiceEnvironment env_;
    testing::DumpRegistry registry_{testing::ShippedDecoders{}};
};

TEST_F(AddressFilterRun, OnlyTheFramesOfTheItemsArrive) {
    const std::array<uint8_t, 6> client{0xFA, 0xF4, 0xC7, 0xFC, 0x62, 0x79};
    struct Case {
        const char *name;
        std::vector<std::string> options;
        Addresses items;
        const char *named; // a text every frame's rows hold
    } cases[] = {
        {"one IP address", {"--ip", "10.77.0.53"}, {{}, {{10, 77, 0, 53}}}, "010.077.000.053"},
        {"written with leading zeros", {"--ip", "010.077.000.053"}, {{}, {{10, 77, 0, 53}}}, "010.077.000.053"},
        {"a hardware address", {"--mac", "FA:F4:C7:FC:62:79"}, {{client}, {}}, "FA:F4:C7:FC:62:79"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int expected = FramesPassing(c.items);
        ASSERT_GT(expected, 0);
        ASSERT_LT(expected, 36);
        std::vector<std::string> args = {"--live", "replay0", "--no-details", "--count", std::to_string(expected),
                                         "--seconds", "10"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = RunQmxdump(registry_, args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find(std::to_string(expected) + " frame(s) captured"), std::string::npos) << o.err;
        // Each frame's rows start with its number: split at them.
        std::istringstream in(o.out);
        std::vector<std::string> frames;
        for (std::string line; std::getline(in, line);) {
            if (std::regex_search(line, kFrameRow) || frames.empty()) frames.emplace_back();
            frames.back() += line + "\n";
        }
        EXPECT_EQ(frames.size(), static_cast<size_t>(expected));
        for (const std::string &f : frames) EXPECT_NE(f.find(c.named), std::string::npos) << f;
    }
}

TEST_F(AddressFilterRun, TwoIpItemsAreAlternatives) {
    const int expected = FramesPassing({{}, {{10, 77, 0, 53}, {255, 255, 255, 255}}});
    ASSERT_GT(expected, FramesPassing({{}, {{10, 77, 0, 53}}}));
    const Outcome o = RunQmxdump(registry_, {"--live", "replay0", "--no-details", "--count", std::to_string(expected),
                                             "--seconds", "10", "--ip", "10.77.0.53", "--ip=255.255.255.255"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(std::to_string(expected) + " frame(s) captured"), std::string::npos) << o.err;
}

// The numbers of the frames of --json lines.
std::vector<int> JsonFrames(const std::string &json) {
    static const std::regex kNumber("^\\{\"frame\":([0-9]+),");
    std::vector<int> numbers;
    std::istringstream in(json);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kNumber)) numbers.push_back(std::stoi(m[1]));
    }
    return numbers;
}

TEST_F(AddressFilterRun, TheServiceKeepsOnlyTheFramesOfTheExpression) {
    struct Case {
        std::vector<std::string> live;  // the expression and the items, with --live
        const char *sameOnAFile;        // the expression that keeps the same frames of the file
    } cases[] = {
        {{"tcp", "port", "80"}, "tcp port 80"},
        {{"-f", "arp or icmp"}, "arp or icmp"},
        {{"--ip", "10.77.0.53", "udp"}, "udp and host 10.77.0.53"},
        {{"--mac", "FA:F4:C7:FC:62:79", "not", "tcp"}, "not tcp and ether host fa:f4:c7:fc:62:79"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sameOnAFile);
        const Outcome file = RunQmxdump(registry_, {"--json", "--no-details", Sample("demo.qmx"), c.sameOnAFile});
        ASSERT_EQ(file.status, 0) << file.err;
        const size_t expected = JsonFrames(file.out).size();
        ASSERT_GT(expected, 0u);
        ASSERT_LT(expected, 36u);
        std::vector<std::string> args = {"--live", "replay0", "--json", "--no-details", "--count",
                                         std::to_string(expected), "--seconds", "10"};
        args.insert(args.end(), c.live.begin(), c.live.end());
        const Outcome o = RunQmxdump(registry_, args);
        ASSERT_EQ(o.status, 0) << o.err;
        // The service numbers the frames it delivers: 1, 2, 3 ... without a
        // gap shows that the frames the expression rejects stayed there.
        std::vector<int> numbers = JsonFrames(o.out);
        std::vector<int> consecutive(expected);
        for (size_t i = 0; i < expected; ++i) consecutive[i] = static_cast<int>(i + 1);
        EXPECT_EQ(numbers, consecutive) << o.out;
    }
}

TEST_F(AddressFilterRun, BadItemsAreBadUsage) {
    const std::vector<std::string> cases[] = {
        {"--live", "replay0", "--ip", "0.0.0.0"},
        {"--live", "replay0", "--ip", ""},
        {"--live", "replay0", "--ip", "1.1.1.1", "--ip", "2.2.2.2", "--ip", "3.3.3.3"},
        {"--live", "replay0", "--mac", "00-A0-24-12-34-56"},
        {"--live", "replay0", "--mac", "0:A0:24:12:34:56"},
        {"--live", "replay0", "--mac", "00:00:00:00:00:00"},
        {"--live", "replay0", "--mac", "02:00:00:00:00:01", "--mac", "02:00:00:00:00:02", "--mac", "02:00:00:00:00:03"},
        {"--ip", "10.77.0.53", Sample("demo.qmx")},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome o = RunQmxdump(registry_, args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find("Try 'qmxdump --help'"), std::string::npos) << o.err;
    }
}

} // namespace
} // namespace qmx::dump
