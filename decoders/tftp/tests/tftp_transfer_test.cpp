// tftp_transfer_test.cpp - a real TFTP transfer, decoded end to end: curl
// reads a file from dnsmasq's TFTP server between two network namespaces,
// tcpdump captures the frames, and every frame goes through the decode
// chain. Both sides take their ports from 1100-1999, inside the UDP
// decoder's port table, so the whole transfer (not only the read request)
// is TFTP's.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "capture_lab.h"
#include "plugin_harness.h"
#include "test_frames.h"

namespace {

using namespace qmx::testing;
using zephrane::testing::ChildProcess;
using zephrane::testing::RunCommand;
using namespace std::chrono_literals;

TEST(TftpTransferTest, CapturedTransferDecodes) {
    if (std::string why = LabUnavailable({"ip", "ethtool", "tcpdump", "dnsmasq", "curl"}); !why.empty())
        GTEST_SKIP() << why;
    zephrane::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    NamespacePair net("tftp");
    if (net.client().empty()) GTEST_SKIP() << "cannot create network namespaces: " << net.error();
    ASSERT_EQ(net.error(), "");
    ASSERT_TRUE(net.AddServerAddress("10.199.6.1/24")) << net.error();
    ASSERT_TRUE(net.AddClientAddress("10.199.6.2/24")) << net.error();

    // 1300 bytes: two full blocks of 512 and one of 276.
    const std::string root = dir.file("root");
    std::filesystem::create_directory(root);
    std::string content;
    for (int i = 0; i < 1300; ++i) content.push_back(static_cast<char>(i * 7));
    std::ofstream(root + "/boot.img", std::ios::binary) << content;

    const std::string pcap = dir.file("transfer.pcap");
    ChildProcess capture = net.CaptureOnServer(pcap, dir.file("tcpdump.log"));
    ASSERT_TRUE(WaitForText(dir.file("tcpdump.log"), "listening on", 20s)) << "tcpdump did not start";
    ChildProcess server;
    server.Start(net.InServer({"dnsmasq", "-k", "--conf-file=/dev/null", "--port=0", "--interface=vsrv",
                               "--bind-interfaces", "--user=root", "--enable-tftp", "--tftp-root=" + root,
                               "--pid-file=" + dir.file("dnsmasq.pid"), "--log-facility=-"}),
                 LabOptions(dir.file("dnsmasq.log")));
    ASSERT_TRUE(WaitForText(dir.file("dnsmasq.log"), "TFTP root is", 20s)) << "dnsmasq did not start";

    const std::string received = dir.file("received.img");
    ASSERT_EQ(RunCommand(net.InClient({"curl", "-s", "--max-time", "30", "-o", received,
                                       "tftp://10.199.6.1/boot.img"}),
                         LabOptions(dir.file("curl.log")), 40000),
              0);
    server.Stop(SIGTERM);
    EXPECT_TRUE(WaitForFrames(pcap, 9, 20s)) << "the capture holds fewer than 9 frames";
    capture.Stop(SIGINT);
    std::ifstream in(received, std::ios::binary);
    ASSERT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);

    std::string error;
    std::vector<CapturedFrame> frames = ReadCapturedFrames(pcap, error);
    ASSERT_EQ(error, "");

    // Every prefix of every captured frame, straight into the decoder.
    PluginInstance decoder(QPDTFTP_PATH);
    ASSERT_TRUE(decoder.loaded()) << decoder.error();
    for (const CapturedFrame &frame : frames)
        ExpectSafeOnEveryPrefix(decoder.summary("TFTP"), decoder.details("TFTP"), frame.bytes, kUdpPayloadAt, 0);

    // The whole frames in capture order through the chain, whose UDP layer
    // follows the transfer onto its new ports.
    DecoderChain chain(TransportChainWith({"qpdtftp"}));
    struct Layer {
        std::string summary;
        int32_t length;
    };
    std::vector<Layer> layers; // repeats (a retransmission) folded
    for (const CapturedFrame &frame : frames) {
        auto tftp = FindLayer(chain.Decode(frame.bytes), "TFTP  ");
        ASSERT_TRUE(tftp) << "frame " << frame.sequence << " has no TFTP layer";
        EXPECT_EQ(tftp->summary.depth, 3);
        EXPECT_TRUE(tftp->details.empty());
        EXPECT_EQ(qmx::PackedOffset(tftp->summary.itemData), kUdpPayloadAt);
        Layer layer{tftp->summary.text, qmx::PackedLength(tftp->summary.itemData)};
        if (layers.empty() || layers.back().summary != layer.summary) layers.push_back(layer);
    }
    // curl asks for options, so the server first answers with an option
    // acknowledgement (opcode 6), which has no name of its own.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"TFTP  opcode: 1 - RRQ  file: boot.img  mode: octet", 17},
        {"TFTP  opcode: 0 - Unknown  ", -1},
        {"TFTP  opcode: 4 - ACK  block: 0", 4},
        {"TFTP  opcode: 3 - data  block: 1", 516},
        {"TFTP  opcode: 4 - ACK  block: 1", 4},
        {"TFTP  opcode: 3 - data  block: 2", 516},
        {"TFTP  opcode: 4 - ACK  block: 2", 4},
        {"TFTP  opcode: 3 - data  block: 3", 280},
        {"TFTP  opcode: 4 - ACK  block: 3", 4},
    };
    ASSERT_EQ(layers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layers[i].summary, expected[i].first);
        if (expected[i].second >= 0) {
            EXPECT_EQ(layers[i].length, expected[i].second) << layers[i].summary;
        }
    }
}

} // namespace
