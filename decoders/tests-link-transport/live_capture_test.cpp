// live_capture_test.cpp - real traffic between two network namespaces
// (ARP, ICMP echo, a refused TCP connection, a UDP datagram to a closed
// port and its ICMP answer), captured with tcpdump, decoded through the
// chain and compared, field by field, with what tshark reads in the same
// frames. Needs root; skips itself without it or without the tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture_lab.h"
#include "chain_fixture.h"

namespace {

using qmx::testing::Row;

// The fields tshark gives for one frame (first occurrence of each, so an
// ICMP error's quoted header does not count).
const char *const kFields[] = {"eth.dst",     "eth.src",     "eth.type",      "arp.opcode",
                               "arp.src.proto_ipv4", "arp.dst.proto_ipv4", "ip.src", "ip.dst",
                               "ip.proto",    "tcp.srcport", "tcp.dstport",   "tcp.flags",
                               "udp.srcport", "udp.dstport", "udp.length",    "udp.checksum",
                               "icmp.type",   "icmp.code",   "icmp.checksum"};

using Fields = std::map<std::string, std::string>;

std::vector<Fields> ReadTsharkFields(const std::string &capture, const std::string &output) {
    std::vector<Fields> frames;
    for (const qmx::testing::TsharkFields &values :
         qmx::testing::ReadTsharkFields(capture, {std::begin(kFields), std::end(kFields)}, {}, output)) {
        Fields f;
        for (const char *field : kFields) f[field] = values.count(field) ? values.at(field).front() : "";
        frames.push_back(f);
    }
    return frames;
}

unsigned Number(const std::string &text) { return static_cast<unsigned>(std::stoul(text, nullptr, 0)); }

std::string Upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string PaddedIp(const std::string &dotted) {
    unsigned a, b, c, d;
    char text[16] = "";
    if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4)
        std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", a, b, c, d);
    return text;
}

// The layer rows that the decoders must give, built from tshark's fields.
std::vector<std::string> ExpectedLayers(const Fields &f) {
    std::vector<std::string> layers;
    char text[256];
    std::snprintf(text, sizeof text, "  %s  %s  %04X", Upper(f.at("eth.dst")).c_str(), Upper(f.at("eth.src")).c_str(),
                  Number(f.at("eth.type")));
    layers.push_back(text);
    if (!f.at("arp.opcode").empty()) {
        std::snprintf(text, sizeof text, "ARP  %s  Sender IP: %s  Target IP: %s",
                      Number(f.at("arp.opcode")) % 2 ? "request" : "reply  ",
                      PaddedIp(f.at("arp.src.proto_ipv4")).c_str(), PaddedIp(f.at("arp.dst.proto_ipv4")).c_str());
        layers.push_back(text);
    }
    if (f.at("ip.src").empty()) return layers;
    std::snprintf(text, sizeof text, "IP  src: %s  dest: %s  prot: %-2u", PaddedIp(f.at("ip.src")).c_str(),
                  PaddedIp(f.at("ip.dst")).c_str(), Number(f.at("ip.proto")));
    layers.push_back(text);
    if (!f.at("icmp.type").empty()) {
        std::snprintf(text, sizeof text, "ICMP  Type: %u  Code: %u  Checksum: %04X", Number(f.at("icmp.type")),
                      Number(f.at("icmp.code")), Number(f.at("icmp.checksum")));
        layers.push_back(text);
    } else if (!f.at("tcp.srcport").empty()) {
        unsigned flags = Number(f.at("tcp.flags"));
        std::string letters;
        for (auto [bit, letter] : {std::pair{0x20u, 'U'}, {0x10u, 'A'}, {0x08u, 'P'}, {0x04u, 'R'}, {0x02u, 'S'},
                                   {0x01u, 'F'}})
            letters += (flags & bit) ? letter : '-';
        std::snprintf(text, sizeof text, "TCP  src port: %u  dest port: %u  flags: %s", Number(f.at("tcp.srcport")),
                      Number(f.at("tcp.dstport")), letters.c_str());
        layers.push_back(text);
    } else if (!f.at("udp.srcport").empty()) {
        std::snprintf(text, sizeof text, "UDP  src port: %u  dest port: %u  len: %u  checksum: %04Xh",
                      Number(f.at("udp.srcport")), Number(f.at("udp.dstport")), Number(f.at("udp.length")),
                      Number(f.at("udp.checksum")));
        layers.push_back(text);
    }
    return layers;
}

// The payload of the last datagram sent.
constexpr const char *kMarker = "zephrane-capture-end";

// Waits until the file holds copies of text, checking every 100 ms up to
// limit; returns whether it does.
bool WaitForCopies(const std::string &path, std::string_view text, int copies, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int found = 0;
        for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) ++found;
        if (found >= copies) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

TEST(LinkTransportLiveCapture, RealTrafficDecodesAsTsharkReadsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to create network namespaces";
    for (const char *program : {"ip", "ethtool", "tcpdump", "tshark", "ping"})
        if (!qmx::testing::HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
    qmx::testing::NamespacePair pair("lt");
    ASSERT_TRUE(pair.error().empty()) << pair.error();
    ASSERT_TRUE(pair.AddServerAddress("10.77.0.1/24"));
    ASSERT_TRUE(pair.AddClientAddress("10.77.0.2/24"));
    zephrane::testing::TempDir directory;
    const std::string capture = directory.file("live.pcap");
    const std::string log = directory.file("tcpdump.log");
    zephrane::testing::ChildProcess tcpdump;
    ASSERT_TRUE(tcpdump.Start(pair.InServer({"tcpdump", "-i", "vsrv", "-n", "-U", "-s", "0", "-w", capture}),
                              qmx::testing::LabOptions(log)));
    ASSERT_TRUE(qmx::testing::WaitForText(log, "listening on", std::chrono::seconds(10)));
    // ARP and an echo; a refused TCP connection (SYN, RST+ACK); a datagram to
    // a closed port (and the port unreachable it earns).
    const zephrane::testing::ChildOptions quiet = qmx::testing::LabOptions();
    zephrane::testing::RunCommand(pair.InClient({"ping", "-c", "1", "-W", "2", "10.77.0.1"}), quiet);
    zephrane::testing::RunCommand(pair.InClient({"bash", "-c", "exec 3<>/dev/tcp/10.77.0.1/23"}), quiet);
    zephrane::testing::RunCommand(
        pair.InClient({"bash", "-c", "printf " + std::string(kMarker) + " > /dev/udp/10.77.0.1/69"}), quiet);
    // The datagram comes last: once it and the ICMP error quoting it are in
    // the file, everything before them is too.
    ASSERT_TRUE(WaitForCopies(capture, kMarker, 2, std::chrono::seconds(10)));
    tcpdump.Stop(SIGINT);

    std::string error;
    const std::vector<qmx::testing::CapturedFrame> frames = qmx::testing::ReadCapturedFrames(capture, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<Fields> fields = ReadTsharkFields(capture, directory.file("fields.txt"));
    ASSERT_EQ(fields.size(), frames.size());

    qmx::testing::DecoderChain chain({"qpdetnt", "qpdarp", "qpdip", "qpdtcp", "qpdudp"});
    qmx::ViewSwitches summariesOnly;
    summariesOnly.showDetails = false;
    std::map<std::string, int> seen;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<Row> rows = chain.Decode(frames[i].bytes, summariesOnly, 1, 0, 0);
        std::vector<std::string> want = ExpectedLayers(fields[i]);
        ASSERT_EQ(rows.size(), want.size()) << "frame " << i + 1;
        const std::string prefix = "       1  00:00:00.000  ";
        EXPECT_EQ(rows[0].text, prefix + want[0]) << "frame " << i + 1;
        for (size_t k = 1; k < rows.size(); ++k) EXPECT_EQ(rows[k].text, want[k]) << "frame " << i + 1;
        seen[want.back().substr(0, want.back().find("  "))]++;
    }
    // The capture holds every kind of layer the test set out to make.
    for (const char *kind : {"ARP", "ICMP", "TCP", "UDP"}) EXPECT_GE(seen[kind], 1) << kind;
    EXPECT_GE(seen["ICMP"], 3) << "echo request, echo reply, port unreachable";
    EXPECT_GE(seen["TCP"], 2) << "SYN and RST+ACK";
}
