// mount_test.cpp - the MOUNT layer: path arguments, the MNT status and
// handle, the DUMP and EXPORT list walks and their limits.
#include <gtest/gtest.h>

#include "plugin.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;

namespace {

constexpr uint32_t kMount = 100005;

std::vector<uint8_t> Handle(uint8_t first) {
    std::vector<uint8_t> h(32);
    for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(first + i);
    return h;
}

const ProgramUnderTest kMountProgram = {
    "MNT", kMount, 1, "Mount Protocol Proc: ",
    {"MOUNTPROC_NULL", "MOUNTPROC_MNT", "MOUNTPROC_DUMP", "MOUNTPROC_UMNT", "MOUNTPROC_UMNTALL", "MOUNTPROC_EXPORT"}};

TEST(QpdrpcMount, ProceduresCallAndReply) {
    Xdr twoExports;
    twoExports.u32(1).opaque("/export").u32(1).opaque("a").u32(1).opaque("staff1").u32(0);
    twoExports.u32(1).opaque("/pub").u32(0).u32(0);
    ExpectExchanges(kMountProgram, {
        {"NULL", 0, Xdr(), Xdr(), {"MOUNTPROC_NULL procedure 0 Call No Parameters"}, {"MOUNT Procedure 0 Reply"}},
        {"MNT status 13", 1, Xdr().opaque("/home"), Xdr().u32(13).raw(Handle(1)), {"MOUNTPROC_MNT:dirpath /home"},
         {"MOUNTPROC_MNT Reply: status: 13"}},
        {"MNT status 0", 1, Xdr().opaque("/home"), Xdr().u32(0).raw(Handle(0x0A)), {"MOUNTPROC_MNT:dirpath /home"},
         {"MOUNTPROC_MNT Reply: status: 0",
          "MOUNPROC_MNT Reply:File Handle :  ABCDEF101112131415161718191A1B1C1D1E1F20212223242526272829"}},
        {"DUMP empty", 2, Xdr(), Xdr().u32(0), {"MOUNTPROC_DUMP Procedure 2 Call No Parameters"},
         {"MOUNTPROC_DUMP:reply :List Empty"}},
        {"DUMP with two entries", 2, Xdr(),
         Xdr().u32(1).opaque("client1").opaque("/home").u32(1).opaque("c2").opaque("/usr/share").u32(0),
         {"MOUNTPROC_DUMP Procedure 2 Call No Parameters"},
         {"MOUNTPROC_DUMP:reply :List Follows", "MOUNTPROC_DUMP:hostname: client1", "MOUNTPROC_DUMP:dirname: /home",
          "MOUNTPROC_DUMP:hostname: c2", "MOUNTPROC_DUMP:dirname: /usr/share"}},
        {"UMNT", 3, Xdr().opaque("/export/home"), Xdr(), {"MOUNTPROC_UMNT:dirpath /export/home"},
         {"MOUNT_UMNT Procedure 3 Reply"}},
        {"UMNTALL", 4, Xdr(), Xdr(), {"MOUNTPROC_UMNTALL Procedure 4 Call No Parameters"},
         {"MOUNT_UMNTALL Procedure 4 Reply"}},
        {"EXPORT empty", 5, Xdr(), Xdr().u32(0), {"MOUNTPROC_EXPORT Procedure 5 Call No Parameters"}, {}},
        {"EXPORT with two exports", 5, Xdr(), twoExports, {"MOUNTPROC_EXPORT Procedure 5 Call No Parameters"},
         {"MNTPROC_EXPORT:dirpath:8 bytes /export", "MNTPROC_EXPORT:expinfo:name:4 bytes (a)",
          "MNTPROC_EXPORT:expinfo:name:8 bytes (staff1)", "MNTPROC_EXPORT:dirpath:4 bytes /pub"}},
        {"EXPORT cut inside a group list", 5, Xdr(), Xdr().u32(1).opaque("/x").u32(1).opaque("grp").u32(1),
         {"MOUNTPROC_EXPORT Procedure 5 Call No Parameters"},
         {"MNTPROC_EXPORT:dirpath:4 bytes /x", "MNTPROC_EXPORT:expinfo:name:4 bytes (grp)"}},
        {"path length beyond the frame shows what is there", 1, Xdr().u32(5000).raw("/tmp"), Xdr().u32(13),
         {"MOUNTPROC_MNT:dirpath /tmp"}, {"MOUNTPROC_MNT Reply: status: 13"}},
    });
}

TEST(QpdrpcMount, LineOffsetsAndLengths) {
    Exchange mnt = RunExchange("MNT", kMount, 1, 1, Xdr().opaque("/home").bytes(), Xdr().u32(0).raw(Handle(0)).bytes());
    ASSERT_EQ(mnt.call.program.lines.size(), 1u);
    EXPECT_EQ(mnt.call.program.lines[0].offset, 82 + 4);
    EXPECT_EQ(mnt.call.program.lines[0].length, 8);
    ASSERT_EQ(mnt.reply.program.lines.size(), 2u);
    EXPECT_EQ(mnt.reply.program.lines[1].offset, 66 + 4);
    EXPECT_EQ(mnt.reply.program.lines[1].length, 32);

    Xdr exports;
    exports.u32(1).opaque("/export").u32(1).opaque("a").u32(1).opaque("staff1").u32(0).u32(0);
    Exchange ex = RunExchange("MNT", kMount, 1, 5, {}, exports.bytes());
    const auto &lines = ex.reply.program.lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].offset, 66 + 8);
    EXPECT_EQ(lines[0].length, 8);
    EXPECT_EQ(lines[1].offset, 66 + 24);
    EXPECT_EQ(lines[1].length, 4);
    EXPECT_EQ(lines[2].offset, 66 + 36);
    EXPECT_EQ(lines[2].length, 8);
}

TEST(QpdrpcMount, ListWalksStopAtTheLineBudget) {
    Xdr dump;
    for (int i = 0; i < 15; ++i) dump.u32(1).opaque("host" + std::to_string(i)).opaque("/d");
    dump.u32(0);
    Exchange d = RunExchange("MNT", kMount, 1, 2, {}, dump.bytes());
    ASSERT_EQ(d.reply.program.detailsStatus, PARSE_OK);
    ASSERT_EQ(d.reply.program.lines.size(), 20u);
    EXPECT_EQ(d.reply.program.lines[19].text, "MOUNTPROC_DUMP:hostname: host9");

    Xdr exports;
    exports.u32(1).opaque("/big");
    for (int i = 0; i < 30; ++i) exports.u32(1).opaque("g" + std::to_string(i));
    exports.u32(0).u32(0);
    Exchange e = RunExchange("MNT", kMount, 1, 5, {}, exports.bytes());
    ASSERT_EQ(e.reply.program.lines.size(), 20u);
    EXPECT_EQ(e.reply.program.lines[19].text, "MNTPROC_EXPORT:expinfo:name:4 bytes (g18)");
}

TEST(QpdrpcMount, SummariesNameEveryProcedure) { ExpectEveryProcedureNamed(kMountProgram); }

} // namespace
