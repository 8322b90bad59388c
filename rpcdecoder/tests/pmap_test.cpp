// pmap_test.cpp - the port mapper layer: calls and replies of its five
// procedures, the DUMP list walk and its limits.
#include <gtest/gtest.h>

#include "plugin.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;

namespace {

constexpr uint32_t kPmap = 100000;

Xdr Mapping(uint32_t program, uint32_t version, uint32_t protocol, uint32_t port) {
    return Xdr().u32(program).u32(version).u32(protocol).u32(port);
}

const ProgramUnderTest kPortMapper = {
    "PMAP", kPmap, 2, "Port Mapper Protocol Proc: ",
    {"PMAPPROC_NULL", "PMAPPROC_SET", "PMAPPROC_UNSET", "PMAPPROC_GETPORT", "PMAPPROC_DUMP"}};

TEST(QpdrpcPmap, ProceduresCallAndReply) {
    ExpectExchanges(kPortMapper, {
        {"NULL", 0, Xdr(), Xdr(), {"PortMapper Procedure 0 No Parameters"},
         {"PortMapper Procedure 0 PMAPPROC_NULL Reply"}},
        {"SET", 1, Mapping(100005, 1, 17, 635), Xdr().u32(1),
         {"PortMapper Procedure 1 Parameters", "Mapping Program Number 100005", "Mapping Version Number 1",
          "Mapping Protocol Number 17", "Mapping Port Number 635"},
         {"PortMapper Procedure 1 PMAPPROC_SET Reply", "Reply Status 1"}},
        {"UNSET", 2, Mapping(100005, 1, 6, 0), Xdr().u32(0),
         {"PortMapper Procedure 2 Parameters", "Mapping Program Number 100005", "Mapping Version Number 1",
          "Mapping Protocol Number 6", "Mapping Port Number 0"},
         {"PortMapper Procedure 2 PMAPPROC_UNSET Reply", "Reply Status 0"}},
        {"GETPORT 2049", 3, Mapping(100003, 2, 17, 0), Xdr().u32(2049),
         {"PortMapper Procedure 3 Parameters", "Mapping Program Number 100003", "Mapping Version Number 2",
          "Mapping Protocol Number 17", "Mapping Port Number 0"},
         {"PortMapper Procedure 3 PMAPPROC_GETPORT Results Reply", "Requested Port Number: 2049 (801)"}},
        {"GETPORT 7", 3, Mapping(7, 1, 17, 0), Xdr().u32(7),
         {"PortMapper Procedure 3 Parameters", "Mapping Program Number 7", "Mapping Version Number 1",
          "Mapping Protocol Number 17", "Mapping Port Number 0"},
         {"PortMapper Procedure 3 PMAPPROC_GETPORT Results Reply", "Requested Port Number: 7 ( 7)"}},
        {"DUMP empty", 4, Xdr(), Xdr().u32(0), {"PortMapper Procedure 4 PMAPPROC_DUMP 0  Parameters"},
         {"PortMapper Procedure 4 PMAPPROC_DUMP Results Reply"}},
        {"DUMP with TCP, UDP and other entries", 4, Xdr(),
         Xdr().u32(1).append(Mapping(100000, 2, 6, 111)).u32(1).append(Mapping(100000, 2, 17, 111))
             .u32(1).append(Mapping(100024, 1, 99, 40000)).u32(0),
         {"PortMapper Procedure 4 PMAPPROC_DUMP 0  Parameters"},
         {"PortMapper Procedure 4 PMAPPROC_DUMP Results Reply",
          "Program Info Num: 100000,Vers: 2,Proto: 6 (TCP),Port: 111",
          "Program Info Num: 100000,Vers: 2,Proto: 17 (UDP),Port: 111",
          "Program Info Num: 100024,Vers: 1,Proto: 99 (UDP),Port: 40000"}},
        {"DUMP cut by the frame's end", 4, Xdr(),
         Xdr().u32(1).append(Mapping(100000, 2, 6, 111)).u32(1).u32(100003).u32(2),
         {"PortMapper Procedure 4 PMAPPROC_DUMP 0  Parameters"},
         {"PortMapper Procedure 4 PMAPPROC_DUMP Results Reply",
          "Program Info Num: 100000,Vers: 2,Proto: 6 (TCP),Port: 111"}},
        {"SET reply without its result", 1, Mapping(1, 1, 6, 1), Xdr(),
         {"PortMapper Procedure 1 Parameters", "Mapping Program Number 1", "Mapping Version Number 1",
          "Mapping Protocol Number 6", "Mapping Port Number 1"},
         {"PortMapper Procedure 1 PMAPPROC_SET Reply"}},
    });
}

TEST(QpdrpcPmap, LineOffsetsAndLengths) {
    Exchange e = RunExchange("PMAP", kPmap, 2, 3, Mapping(100003, 2, 17, 0).bytes(), Xdr().u32(2049).bytes());
    // The program layer takes the rest of the frame and ends the chain.
    EXPECT_EQ(e.call.program.summary.offset, 82);
    EXPECT_EQ(e.call.program.summary.headerLength, 16);
    EXPECT_EQ(e.reply.program.summary.offset, 66);
    EXPECT_EQ(e.reply.program.summary.headerLength, 4);
    const auto &call = e.call.program.lines;
    ASSERT_EQ(call.size(), 5u);
    EXPECT_EQ(call[0].offset, 82);
    EXPECT_EQ(call[0].length, 0);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(call[i].offset, 82 + 4 * (i - 1));
        EXPECT_EQ(call[i].length, 4);
    }
    const auto &reply = e.reply.program.lines;
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0].offset, 66);
    EXPECT_EQ(reply[0].length, 0);
    EXPECT_EQ(reply[1].offset, 66);
    EXPECT_EQ(reply[1].length, 4);

    Xdr dump;
    for (int i = 0; i < 2; ++i) dump.u32(1).append(Mapping(100000 + i, 2, 6, 111));
    dump.u32(0);
    Exchange d = RunExchange("PMAP", kPmap, 2, 4, {}, dump.bytes());
    ASSERT_EQ(d.reply.program.lines.size(), 3u);
    EXPECT_EQ(d.reply.program.lines[1].offset, 66 + 4);
    EXPECT_EQ(d.reply.program.lines[1].length, 20);
    EXPECT_EQ(d.reply.program.lines[2].offset, 66 + 24);
}

TEST(QpdrpcPmap, DumpShowsAtMost19Entries) {
    Xdr dump;
    for (uint32_t i = 0; i < 25; ++i) dump.u32(1).append(Mapping(200000 + i, 1, 17, 1000 + i));
    dump.u32(0);
    Exchange e = RunExchange("PMAP", kPmap, 2, 4, {}, dump.bytes());
    ASSERT_EQ(e.reply.program.detailsStatus, PARSE_OK);
    ASSERT_EQ(e.reply.program.lines.size(), 20u);
    EXPECT_EQ(e.reply.program.lines[19].text, "Program Info Num: 200018,Vers: 1,Proto: 17 (UDP),Port: 1018");
}

TEST(QpdrpcPmap, NeedsTwentyLines) {
    auto frame = Frame(CallHeader(0x5EED, kPmap, 2, 0).bytes());
    ASSERT_EQ(Decode("RPC", frame).summaryStatus, PARSE_OK);
    qmx::testing::DetailsCall d = qmx::testing::CallDetails(Plugin().details("PMAP"), frame, 82, 19);
    EXPECT_EQ(d.status, PARSE_NEED_LINES);
    EXPECT_EQ(d.count, 20);
    Decode("RPC", Frame(AcceptedReply(0x5EED).bytes()));
}

TEST(QpdrpcPmap, SummariesNameEveryProcedure) { ExpectEveryProcedureNamed(kPortMapper); }

} // namespace
