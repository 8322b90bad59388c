// capture_test.cpp - real port mapper traffic: rpcinfo against rpcbind in a
// pair of network namespaces, captured with tcpdump and decoded through the
// chain. The UDP calls and replies decode into RPC and PMAP layers tied by
// xid, over UDP and, behind their record marks, over TCP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "capture_lab.h"
#include "test_frames.h"

using namespace qmx::testing;
using zephrane::testing::ChildProcess;
using zephrane::testing::RunCommand;

namespace {

constexpr const char *kServer = "10.77.0.1";

// Payload bytes of an IPv4 frame's TCP or UDP segment, and its protocol.
struct Segment {
    int protocol = 0;
    int payload = 0;
};

Segment SegmentOf(const std::vector<uint8_t> &f) {
    if (f.size() < 34 || f[12] != 0x08 || f[13] != 0x00) return {};
    size_t ip = 14;
    size_t ipHeader = (f[ip] & 0x0Fu) * 4u;
    int total = f[ip + 2] << 8 | f[ip + 3];
    size_t transport = ip + ipHeader;
    if (f.size() < transport + 20) return {};
    if (f[ip + 9] == 17) return {17, (f[transport + 4] << 8 | f[transport + 5]) - 8};
    if (f[ip + 9] == 6) return {6, total - static_cast<int>(ipHeader) - (f[transport + 12] >> 4) * 4};
    return {};
}

bool Has(const std::vector<Row> &rows, std::string_view prefix) { return FindLayer(rows, prefix).has_value(); }

TEST(QpdrpcCapture, RpcinfoAgainstRpcbind) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to create network namespaces";
    for (const char *program : {"ip", "unshare", "rpcbind", "rpcinfo", "tcpdump", "ethtool"})
        if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed";

    NamespacePair pair("rpc");
    ASSERT_EQ(pair.error(), "");
    ASSERT_TRUE(pair.AddServerAddress(std::string(kServer) + "/24"));
    ASSERT_TRUE(pair.AddClientAddress("10.77.0.2/24"));
    zephrane::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());

    // rpcbind keeps its socket and state under /run, which a namespace does
    // not isolate: give it a private /run.
    ChildProcess portmapper;
    ASSERT_TRUE(portmapper.Start(
        pair.InServer({"unshare", "-m", "--propagation", "private", "sh", "-c",
                       "mount -t tmpfs tmpfs /run && mkdir -p /run/rpcbind && exec rpcbind -f -w"}),
        LabOptions(dir.file("rpcbind.log"))));
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        ready = RunCommand(pair.InClient({"rpcinfo", "-u", kServer, "100000", "2"}), LabOptions()) == 0;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(ready) << "rpcbind did not answer";

    std::string pcap = dir.file("rpc.pcap");
    ChildProcess capture;
    capture.Start(pair.InClient({"tcpdump", "-i", NamespacePair::kClientLink, "--immediate-mode", "-U", "-w", pcap, "ip"}),
                  LabOptions(dir.file("tcpdump.log")));
    ASSERT_TRUE(WaitForText(dir.file("tcpdump.log"), "listening on", std::chrono::seconds(20)));
    EXPECT_EQ(RunCommand(pair.InClient({"rpcinfo", "-u", kServer, "100000", "2"}), LabOptions()), 0);
    EXPECT_EQ(RunCommand(pair.InClient({"rpcinfo", "-T", "udp", kServer, "100000", "2"}), LabOptions()), 0);
    EXPECT_EQ(RunCommand(pair.InClient({"rpcinfo", "-p", kServer}), LabOptions(dir.file("rpcinfo-p.txt"))), 0);
    capture.Stop(SIGINT);

    std::string error;
    std::vector<CapturedFrame> frames = ReadCapturedFrames(pcap, error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(frames.empty());

    DecoderChain chain(TransportChainWith({"qpdrpc"}));
    int udpMessages = 0, calls = 0, replies = 0, nullCalls = 0, nullReplies = 0, tcpPayloads = 0;
    for (const CapturedFrame &frame : frames) {
        std::vector<Row> rows = chain.Decode(frame.bytes, {}, frame.sequence, frame.timestamp);
        Segment segment = SegmentOf(frame.bytes);
        if (segment.protocol == 17 && segment.payload > 0) {
            ++udpMessages;
            bool call = Has(rows, "RPC: Call  Prog: 100000  Procedure: ");
            bool reply = Has(rows, "RPC: Reply Program: 100000 Proc: ");
            EXPECT_TRUE(call || reply) << "a UDP message without its RPC layer";
            calls += call;
            replies += reply;
            EXPECT_TRUE(Has(rows, "Port Mapper Protocol Proc: ")) << "no PMAP layer";
            if (auto null = FindLayer(rows, "Port Mapper Protocol Proc: 0  PMAPPROC_NULL  CALL")) {
                ++nullCalls;
                ASSERT_EQ(null->details.size(), 1u);
                EXPECT_EQ(null->details[0].text, "PortMapper Procedure 0 No Parameters");
            }
            if (auto null = FindLayer(rows, "Port Mapper Protocol Proc: 0  PMAPPROC_NULL  REPLY")) {
                ++nullReplies;
                ASSERT_EQ(null->details.size(), 1u);
                EXPECT_EQ(null->details[0].text, "PortMapper Procedure 0 PMAPPROC_NULL Reply");
            }
        }
        if (segment.protocol == 6 && segment.payload > 0) {
            ++tcpPayloads;
            EXPECT_TRUE(Has(rows, "TCP")) << "no TCP layer";
            EXPECT_TRUE(Has(rows, "RPC: Call  Prog: 100000  Procedure: ") ||
                        Has(rows, "RPC: Reply Program: 100000 Proc: "))
                << "a record-marked message without its RPC layer";
            EXPECT_TRUE(Has(rows, "Port Mapper Protocol Proc: ")) << "no PMAP layer over TCP";
        }
    }
    // Each rpcinfo run over UDP asks for the version 4 address, then pings
    // version 2: each call is answered and tied to its call.
    EXPECT_GE(udpMessages, 4);
    EXPECT_EQ(calls, replies);
    EXPECT_GE(nullCalls, 2);
    EXPECT_EQ(nullCalls, nullReplies);
    // rpcinfo -p talks TCP: its calls and the DUMP reply carry record marks.
    EXPECT_GE(tcpPayloads, 4);
}

} // namespace
