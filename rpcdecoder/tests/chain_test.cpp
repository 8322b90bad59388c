// chain_test.cpp - the plug-in in the monitor's decode chain: whole
// Ethernet/IP/UDP frames carrying RPC calls and replies of every program,
// the program layer nested under the RPC layer, and the payloads that end
// at the transport layer.
#include <gtest/gtest.h>

#include "test_frames.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;
using qmx::testing::DecoderChain;
using qmx::testing::FindLayer;
using qmx::testing::Row;

namespace {

DecoderChain &Chain() {
    static DecoderChain chain(qmx::testing::TransportChainWith({"qpdrpc"}));
    return chain;
}

bool HasRowStarting(const std::vector<Row> &rows, std::string_view prefix) { return FindLayer(rows, prefix).has_value(); }

std::string Dump(const std::vector<Row> &rows) {
    std::string text;
    for (const Row &r : rows) text += std::string(static_cast<size_t>(r.depth) * 2, ' ') + r.text + "\n";
    return text;
}

struct ChainCase {
    const char *name;
    uint32_t program;
    uint32_t version;
    uint32_t procedure;
    uint16_t serverPort;
    Xdr arguments;
    Xdr results;
    std::string callSummary;   // the program layer's summary row
    size_t callLines;
    std::string replySummary;
    size_t replyLines;
};

TEST(QpdrpcChain, ProgramsDecodeAboveTheRpcLayer) {
    ASSERT_GE(Chain().entryCount(), 6) << "plug-ins did not load";
    std::vector<uint8_t> handle(32, 0x11);
    Xdr fattr;
    fattr.u32(1);
    for (int i = 0; i < 16; ++i) fattr.u32(0);
    ChainCase cases[] = {
        {"NFS GETATTR", 100003, 2, 1, 2049, Xdr().raw(handle), Xdr().u32(0).append(fattr),
         "Network File System  Proc: 1  NFS_GETATTR  CALL", 1, "Network File System  Proc: 1  NFS_GETATTR  REPLY", 15},
        {"PMAP GETPORT", 100000, 2, 3, 111, Xdr().u32(100003).u32(2).u32(17).u32(0), Xdr().u32(2049),
         "Port Mapper Protocol Proc: 3  PMAPPROC_GETPORT  CALL", 5,
         "Port Mapper Protocol Proc: 3  PMAPPROC_GETPORT  REPLY", 2},
        {"MOUNT MNT", 100005, 1, 1, 635, Xdr().opaque("/export"), Xdr().u32(0).raw(handle),
         "Mount Protocol Proc: 1  MOUNTPROC_MNT  CALL", 1, "Mount Protocol Proc: 1  MOUNTPROC_MNT  REPLY", 2},
        {"NLM UNLOCK", 100021, 3, 4,
         4045, Xdr().opaque("ck").opaque("host").opaque(std::string(32, 'f')).opaque("oh").u32(1).u32(0).u32(10),
         Xdr().opaque("ck").u32(0), "NLM Protocol Proc: 4  NLM_UNLOCK  CALL", 6,
         "NLM Protocol Proc: 4  NLM_UNLOCK  REPLY", 2},
        {"NSM STAT", 100024, 1, 1, 1100, Xdr().opaque("server"), Xdr().u32(0).u32(3),
         "NSM Protocol Proc: 1  SM_STAT  CALL", 1, "NSM Protocol Proc: 1  SM_STAT  REPLY", 2},
    };
    uint32_t xid = 0xC4A10000;
    for (const ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        ++xid;
        // One direction: the RPC layer with its lines, then the program layer
        // nested under it as the last of its children.
        auto expectLayers = [](const std::vector<Row> &rows, const std::string &rpcSummary, size_t rpcLines,
                               const std::string &programSummary, size_t programLines) {
            SCOPED_TRACE(Dump(rows));
            auto rpc = FindLayer(rows, rpcSummary);
            ASSERT_TRUE(rpc.has_value());
            ASSERT_EQ(rpc->details.size(), rpcLines + 1);
            EXPECT_EQ(rpc->details.back().text, programSummary);
            auto program = FindLayer(rows, programSummary);
            ASSERT_TRUE(program.has_value());
            EXPECT_EQ(program->summary.depth, rpc->summary.depth + 1);
            EXPECT_EQ(program->details.size(), programLines);
        };
        auto call = qmx::testing::UdpFrame(1023, c.serverPort,
                                           CallHeader(xid, c.program, c.version, c.procedure).append(c.arguments).bytes());
        expectLayers(Chain().Decode(call),
                     "RPC: Call  Prog: " + std::to_string(c.program) + "  Procedure: " + std::to_string(c.procedure),
                     10, c.callSummary, c.callLines);
        auto reply = qmx::testing::UdpFrame(c.serverPort, 1023, AcceptedReply(xid).append(c.results).bytes());
        expectLayers(Chain().Decode(reply),
                     "RPC: Reply Program: " + std::to_string(c.program) + " Proc: " + std::to_string(c.procedure), 6,
                     c.replySummary, c.replyLines);

        // The call was answered: the same reply again ends at the UDP layer.
        std::vector<Row> rows = Chain().Decode(reply);
        EXPECT_FALSE(HasRowStarting(rows, "RPC")) << Dump(rows);
        EXPECT_TRUE(HasRowStarting(rows, "UDP")) << Dump(rows);
    }
}

TEST(QpdrpcChain, PayloadsThatAreNotRpcEndAtTheTransportLayer) {
    struct Case {
        const char *name;
        std::vector<uint8_t> frame;
        const char *lastLayer;
    };
    Xdr notRpc = Xdr().u32(0x1234).u32(0).u32(3).u32(100003).u32(2).u32(0).u32(0).u32(0).u32(0).u32(0);
    // Over UDP a record mark is no part of the message: the words are read
    // one word early and the message is not taken for RPC.
    Xdr marked = Xdr().u32(0x80000028).append(CallHeader(0xC4A20001, 100000, 2, 0));
    Case cases[] = {
        {"UDP payload with RPC version 3", qmx::testing::UdpFrame(1023, 2049, notRpc.bytes()), "UDP"},
        {"UDP text payload", qmx::testing::UdpFrame(1023, 5000, std::string_view("hello, world\n")), "UDP"},
        {"a record mark over UDP", qmx::testing::UdpFrame(1023, 111, marked.bytes()), "UDP"},
        {"TCP message without its record mark", qmx::testing::TcpFrame(1023, 111, CallHeader(7, 100000, 2, 0).bytes()),
         "TCP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows = Chain().Decode(c.frame);
        EXPECT_FALSE(HasRowStarting(rows, "RPC")) << Dump(rows);
        EXPECT_TRUE(HasRowStarting(rows, c.lastLayer)) << Dump(rows);
    }
}

// A record over TCP: the mark (last-fragment bit, length) and the message.
Xdr Record(const Xdr &message, bool last = true) {
    return Xdr().u32((last ? 0x80000000u : 0u) | static_cast<uint32_t>(message.bytes().size())).append(message);
}

// The summary rows of the RPC and port mapper layers, in order (no detail
// line starts like them).
std::vector<std::string> UpperLayers(const std::vector<Row> &rows) {
    std::vector<std::string> texts;
    for (const Row &r : rows)
        if (r.text.rfind("RPC:", 0) == 0 || r.text.rfind("Port Mapper Protocol Proc", 0) == 0) texts.push_back(r.text);
    return texts;
}

TEST(QpdrpcChain, RecordsOverTcp) {
    const Xdr getport = CallHeader(0x51, 100000, 2, 3).u32(100003).u32(2).u32(6).u32(0);
    const Xdr null = CallHeader(0x52, 100000, 2, 0);
    const std::string getportCall = "RPC: Call  Prog: 100000  Procedure: 3";
    const std::string getportRow = "Port Mapper Protocol Proc: 3  PMAPPROC_GETPORT  CALL";
    const std::string nullCall = "RPC: Call  Prog: 100000  Procedure: 0";
    const std::string nullRow = "Port Mapper Protocol Proc: 0  PMAPPROC_NULL  CALL";
    struct Segment {
        std::vector<uint8_t> payload;
        std::vector<std::string> layers;
        std::string markLine; // the RPC layer's first detail line, when it has a mark
    };
    const std::vector<uint8_t> whole = Record(getport).bytes();
    const size_t cut = 30;   // inside the RPC header (mark and 40 bytes)
    const size_t split = 52; // inside the GETPORT arguments: 8 bytes follow
    std::vector<uint8_t> twoRecords = Record(getport).append(Record(null)).bytes();
    std::vector<uint8_t> tailThenRecord(whole.begin() + split, whole.end());
    std::vector<uint8_t> nullRecord = Record(null).bytes();
    tailThenRecord.insert(tailThenRecord.end(), nullRecord.begin(), nullRecord.end());
    struct Case {
        const char *name;
        std::vector<Segment> segments; // sent in turn on one connection
    };
    Case cases[] = {
        {"one record", {{whole, {getportCall, getportRow}, "Record Mark : 80000038h  last fragment: 1  length: 56"}}},
        {"two records in one segment",
         {{twoRecords, {getportCall, getportRow, nullCall, nullRow}, "Record Mark : 80000038h  last fragment: 1  length: 56"}}},
        {"a record that continues in the next segment",
         {{std::vector<uint8_t>(whole.begin(), whole.begin() + split), {getportCall, getportRow},
           "Record Mark : 80000038h  last fragment: 1  length: 56"},
          {tailThenRecord, {"RPC: Record continued  8 bytes", nullCall, nullRow}, ""}}},
        {"a fragment that is not the last", {{Record(null, false).bytes(), {nullCall, nullRow},
                                              "Record Mark : 00000028h  last fragment: 0  length: 40"}}},
        {"a header cut by the segment's end", {{std::vector<uint8_t>(whole.begin(), whole.begin() + cut), {}, ""}}},
    };
    // Each case on a connection of its own (a client port of its own), as
    // the plug-in remembers continued records per port pair.
    uint16_t clientPort = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++clientPort;
        for (const Segment &segment : c.segments) {
            std::vector<Row> rows = Chain().Decode(qmx::testing::TcpFrame(clientPort, 111, segment.payload));
            EXPECT_EQ(UpperLayers(rows), segment.layers) << Dump(rows);
            if (segment.markLine.empty()) continue;
            auto rpc = FindLayer(rows, "RPC: Call");
            ASSERT_TRUE(rpc.has_value()) << Dump(rows);
            ASSERT_FALSE(rpc->details.empty());
            EXPECT_EQ(rpc->details[0].text, segment.markLine);
        }
    }
}

TEST(QpdrpcChain, RepliesOverTcpMatchTheirCallsByXid) {
    DecoderChain &chain = Chain();
    chain.Decode(qmx::testing::TcpFrame(1023, 111, Record(CallHeader(0x61, 100000, 2, 3).u32(100003).u32(2).u32(6).u32(0)).bytes()));
    std::vector<Row> rows = chain.Decode(qmx::testing::TcpFrame(111, 1023, Record(AcceptedReply(0x61).u32(2049)).bytes()));
    EXPECT_EQ(UpperLayers(rows), (std::vector<std::string>{"RPC: Reply Program: 100000 Proc: 3",
                                                           "Port Mapper Protocol Proc: 3  PMAPPROC_GETPORT  REPLY"}))
        << Dump(rows);
    auto rpc = FindLayer(rows, "RPC: Reply");
    ASSERT_TRUE(rpc.has_value());
    EXPECT_EQ(rpc->details[1].text, "Transaction Id: 97l");
    // Answered once: the same reply again has no call to answer.
    rows = chain.Decode(qmx::testing::TcpFrame(111, 1023, Record(AcceptedReply(0x61).u32(2049)).bytes()));
    EXPECT_TRUE(UpperLayers(rows).empty()) << Dump(rows);
}

TEST(QpdrpcChain, SafeOnEveryPrefixOfAFrame) {
    Xdr cred = AuthUnixBody(7, "client", 0, 0, {0, 5, 20});
    auto call = qmx::testing::UdpFrame(
        1023, 2049, CallHeader(0xC4A30001, 100003, 2, 9, AuthUnix(cred)).raw(std::vector<uint8_t>(32, 1))
                        .opaque("file").u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(8).bytes());
    std::vector<Row> rows = qmx::testing::DecodeEveryPrefix(Chain(), call);
    EXPECT_TRUE(HasRowStarting(rows, "Network File System  Proc: 9  NFS_CREATE  CALL")) << Dump(rows);
}

} // namespace
