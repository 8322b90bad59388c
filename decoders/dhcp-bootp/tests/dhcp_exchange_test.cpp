// dhcp_exchange_test.cpp - a real DHCP exchange, decoded end to end:
// dnsmasq serves and dhclient asks between two network namespaces, tcpdump
// captures the frames on the server's link, and every frame goes through the
// decode chain with both builds of the DHCP/BOOTP decoder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "capture_lab.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using zephrane::testing::ChildProcess;
using namespace std::chrono_literals;

// The address a lease file gives the client, as the decoder writes it.
std::string LeasedAddress(const std::string &leaseFile) {
    std::ifstream in(leaseFile);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    std::string content = text.str();
    if (!std::regex_search(content, match, std::regex(R"(fixed-address (\d+)\.(\d+)\.(\d+)\.(\d+);)"))) return "";
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%03d.%03d.%03d.%03d", std::stoi(match[1]), std::stoi(match[2]),
                  std::stoi(match[3]), std::stoi(match[4]));
    return formatted;
}

void ExpectContains(const std::vector<std::string> &lines, const std::vector<std::string> &wanted) {
    for (const std::string &line : wanted)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing line \"" << line << "\"";
}

TEST(DhcpExchangeTest, CapturedExchangeDecodes) {
    if (std::string why = LabUnavailable({"ip", "ethtool", "tcpdump", "dnsmasq", "dhclient"}); !why.empty())
        GTEST_SKIP() << why;
    zephrane::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    NamespacePair net("dhcp");
    if (net.client().empty()) GTEST_SKIP() << "cannot create network namespaces: " << net.error();
    ASSERT_EQ(net.error(), "");
    ASSERT_TRUE(net.AddServerAddress("10.199.5.1/24")) << net.error();

    const std::string pcap = dir.file("exchange.pcap");
    ChildProcess capture = net.CaptureOnServer(pcap, dir.file("tcpdump.log"));
    ASSERT_TRUE(WaitForText(dir.file("tcpdump.log"), "listening on", 20s)) << "tcpdump did not start";

    ChildProcess server;
    server.Start(net.InServer({"dnsmasq", "-k", "--conf-file=/dev/null", "--port=0", "--interface=vsrv",
                               "--bind-interfaces", "--no-ping", "--user=root",
                               "--dhcp-range=10.199.5.50,10.199.5.60,255.255.255.0,2m",
                               "--dhcp-leasefile=" + dir.file("server.leases"),
                               "--pid-file=" + dir.file("dnsmasq.pid"), "--log-facility=-"}),
                 LabOptions(dir.file("dnsmasq.log")));
    ASSERT_TRUE(WaitForText(dir.file("dnsmasq.log"), "DHCP, sockets bound", 20s)) << "dnsmasq did not start";

    // The client script does nothing, so no interface or resolver setting
    // of the machine is touched; the exchange itself is complete.
    std::ofstream(dir.file("dhclient.conf")) << "send host-name \"zephrane-test\";\n"
                                                "request subnet-mask, routers, domain-name-servers;\n";
    const std::string clientLeases = dir.file("client.leases");
    ChildProcess client;
    client.Start(net.InClient({"dhclient", "-d", "-1", "-v", "-sf", "/bin/true", "-cf", dir.file("dhclient.conf"),
                               "-lf", clientLeases, "-pf", dir.file("dhclient.pid"), NamespacePair::kClientLink}),
                 LabOptions(dir.file("dhclient.log")));
    ASSERT_TRUE(WaitForText(clientLeases, "lease {", 60s)) << "dhclient got no lease";
    client.Stop(SIGTERM);
    server.Stop(SIGTERM);
    EXPECT_TRUE(WaitForFrames(pcap, 4, 20s)) << "the capture holds fewer than 4 frames";
    capture.Stop(SIGINT);
    const std::string leased = LeasedAddress(clientLeases);
    ASSERT_FALSE(leased.empty());

    std::string error;
    std::vector<CapturedFrame> frames = ReadCapturedFrames(pcap, error);
    ASSERT_EQ(error, "");
    ASSERT_GE(frames.size(), 4u);

    DecoderChain chain(TransportChainWith({"qpddhcp", "qpdbtp"}));
    std::vector<std::string> types; // the message type of each DHCP frame, repeats folded
    for (const CapturedFrame &frame : frames) {
        std::vector<Row> rows = DecodeEveryPrefix(chain, frame.bytes);
        auto dhcp = FindLayer(rows, "DHCP  ");
        ASSERT_TRUE(dhcp) << "frame " << frame.sequence << " has no DHCP layer";
        EXPECT_FALSE(FindLayer(rows, "BOOTP  ")) << "frame " << frame.sequence;
        EXPECT_EQ(dhcp->summary.depth, 3);
        std::vector<std::string> lines = dhcp->detailTexts();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "End");
        for (const Row &line : dhcp->details) {
            int32_t end = qmx::PackedOffset(line.itemData) + qmx::PackedLength(line.itemData);
            EXPECT_LE(end, static_cast<int32_t>(frame.bytes.size())) << line.text;
        }
        if (types.empty() || types.back() != lines[0]) types.push_back(lines[0]);

        const std::string &type = lines[0];
        const std::string request = "DHCP  opcode: 1 - request  client IP: 000.000.000.000  server IP: 000.000.000.000";
        const std::string reply = "DHCP  opcode: 2 - reply  client IP: 000.000.000.000  server IP: 010.199.005.001";
        if (type == "DHCP Message Type: DHCPDISCOVER") {
            EXPECT_EQ(dhcp->summary.text, request);
            ExpectContains(lines, {"Host Name        : zephrane-test", "Parameter Request List"});
        } else if (type == "DHCP Message Type: DHCPREQUEST") {
            EXPECT_EQ(dhcp->summary.text, request);
            ExpectContains(lines, {"Server           : 010.199.005.001", "Requested IP     : " + leased,
                                   "Host Name        : zephrane-test", "Parameter Request List"});
        } else {
            EXPECT_EQ(dhcp->summary.text, reply) << type;
            ExpectContains(lines, {"Server           : 010.199.005.001", "Lease Time       : 120",
                                   "Subnet Mask      : 255.255.255.000"});
        }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"DHCP Message Type: DHCPDISCOVER", "DHCP Message Type: DHCPOFFER",
                                               "DHCP Message Type: DHCPREQUEST", "DHCP Message Type: DHCPACK"}));
}

} // namespace
