// nfs_test.cpp - the NFS version 2 layer: the call and reply rows of every
// decoded procedure, handles, names, times, attributes, the READDIR walk
// and the rejections.
#include <gtest/gtest.h>

#include "plugin.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;

namespace {

constexpr uint32_t kNfs = 100003;
using Lines = std::vector<std::string>;

std::vector<uint8_t> Handle(uint8_t fill) { return std::vector<uint8_t>(32, fill); }
std::string Hex64(const char *twoDigits) {
    std::string text;
    for (int i = 0; i < 32; ++i) text += twoDigits;
    return text;
}

// 6 December 1997, 14:05:03 UTC.
constexpr uint32_t kDec1997 = 881417103;

// File attributes: type, then mode ... fileid as 1..10, then three times.
Xdr Fattr(uint32_t type, uint32_t atime = 0, uint32_t mtime = kDec1997, uint32_t ctime = 946684800) {
    Xdr x;
    x.u32(type);
    for (uint32_t v = 1; v <= 10; ++v) x.u32(v);
    x.u32(atime).u32(0).u32(mtime).u32(999999).u32(ctime).u32(2000000);
    return x;
}

const Lines kAttributeLines = {
    "File Type : 1 NFREG",
    "Fattr Mode : 1",
    "Fattr nlink : 2",
    "Fattr uid : 3",
    "Fattr gid : 4",
    "Fattr size : 5",
    "Fattr blocksize : 6",
    "Fattr rdev : 7",
    "Fattr blocks : 8",
    "Fattr fsid : 9",
    "Fattr nodid : 10",
    "Last Accessed Time: 1-JANUARY-70 0:0:0 GMT",
    "Last Modified Time: 6-DECEMBER-97 14:5:3 GMT",
    "Last Change Time: 1-JANUARY-100 0:0:2 GMT",
};

Lines With(Lines head, const Lines &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const ProgramUnderTest kNfsProgram = {
    "NFS", kNfs, 2, "Network File System  Proc: ",
    {"NFS_NULL", "NFS_GETATTR", "NFS_SETATTR", "NFS_ROOT", "NFS_LOOKUP", "NFS_READLINK", "NFS_READ", "NFS_WRITECACHE",
     "NFS_WRITE", "NFS_CREATE", "NFS_REMOVE", "NFS_RENAME", "NFS_LINK", "NFS_SYMLINK", "NFS_MKDIR", "NFS_RMDIR",
     "NFS_READDIR", "NFS_STATFS"}};

TEST(QpdrpcNfs, CallsAndReplies) {
    Xdr sattr = Xdr().u32(0755).u32(1000).u32(100).u32(4096).u32(0).u32(0).u32(kDec1997).u32(0);
    Xdr entries;
    entries.u32(1).u32(11).opaque(".").u32(0x100).u32(1).u32(12).opaque("hosts").u32(0x200).u32(0).u32(1);
    ExpectExchanges(kNfsProgram, {
        {"NULL", 0, Xdr(), Xdr(), {"NFS Procedure 0 No Parameters"}, {"NFS Procedure 0 Reply"}},
        {"GETATTR", 1, Xdr().raw(Handle(0xAB)), Xdr().u32(0).append(Fattr(1)), {"File Handle :  " + Hex64("AB")},
         With({"status : 0"}, kAttributeLines)},
        {"GETATTR status 70 ends the lines", 1, Xdr().raw(Handle(0xAB)), Xdr().u32(70).append(Fattr(1)),
         {"File Handle :  " + Hex64("AB")},
         {"status : 70"}},
        {"SETATTR", 2, Xdr().raw(Handle(1)).append(sattr), Xdr().u32(0).append(Fattr(1)),
         {"File Handle :  " + Hex64("01"), "SETATTR mode: 493", "SETATTR uid: 1000", "SETATTR gid: 100",
          "SETATTR size: 4096", "Last Access Time: 1-JANUARY-70 0:0:0 GMT",
          "Last Modified Time: 6-DECEMBER-97 14:5:3 GMT"},
         With({"status : 0"}, kAttributeLines)},
        {"LOOKUP", 4, Xdr().raw(Handle(2)).opaque("hosts"), Xdr().u32(0).raw(Handle(3)).append(Fattr(1)),
         {"File Handle :  " + Hex64("02"), "Lookup File Name(5 bytes): hosts"},
         With({"status : 0", "File Handle :  " + Hex64("03")}, kAttributeLines)},
        {"READ", 6, Xdr().raw(Handle(5)).u32(8192).u32(1024).u32(0),
         Xdr().u32(0).append(Fattr(1)).opaque("data"),
         {"File Handle :  " + Hex64("5"), "ReadArgs offset: 8192", "ReadArgs count: 1024", "ReadArgs dummy: 0"},
         With(With({"status : 0"}, kAttributeLines), {"Bytes of Data: 4", "Read Data"})},
        {"WRITE", 8, Xdr().raw(Handle(6)).u32(0).u32(512).u32(0).opaque("abc"), Xdr().u32(0).append(Fattr(1)),
         {"File Handle :  " + Hex64("06"), "WriteArgs begoffset: 0", "WriteArgs offset: 512", "WriteArgs totcount: 0",
          "WriteArgs count: 3", "WriteArgs Data"},
         With({"status : 0"}, kAttributeLines)},
        {"CREATE", 9, Xdr().raw(Handle(7)).opaque("new.txt").append(sattr), Xdr().u32(13).raw(Handle(1)).append(Fattr(1)),
         {"File Handle :  " + Hex64("07"), "Create File Name(7 bytes): new.txt", "SETATTR mode: 493",
          "SETATTR uid: 1000", "SETATTR gid: 100", "SETATTR size: 4096", "Last Access Time: 1-JANUARY-70 0:0:0 GMT",
          "Last Modified Time: 6-DECEMBER-97 14:5:3 GMT"},
         {"status : 13"}},
        {"REMOVE status 2", 10, Xdr().raw(Handle(8)).opaque("old"), Xdr().u32(2),
         {"File Handle :  " + Hex64("08"), "Remove File Name(3 bytes): old"}, {"Remove results: 2 NFSERR_NOENT"}},
        {"RENAME", 11, Xdr().raw(Handle(9)).opaque("a").raw(Handle(10)).opaque("bcdef"), Xdr().u32(0),
         {"From File Handle :  " + Hex64("09"), "From File Name(1 bytes): a", "To File Handle :  " + Hex64("0A"),
          "From File Name(5 bytes): bcdef"},
         {"Rename results: 0 NFS_OK"}},
        {"MKDIR", 14, Xdr().raw(Handle(11)).opaque("dir").append(sattr), Xdr().u32(0).raw(Handle(12)).append(Fattr(2)),
         {"File Handle :  " + Hex64("0B"), "Make Directory Name(3 bytes): dir", "File Mode: 493", "User ID: 1000",
          "Group ID: 100", "Size: 4096", "Last Accessed Time: 1-JANUARY-70 0:0:0 GMT",
          "Last Modified Time: 6-DECEMBER-97 14:5:3 GMT"},
         With({"status : 0", "File Handle :  " + Hex64("0C"), "File Type : 2 NFDIR"},
              Lines(kAttributeLines.begin() + 1, kAttributeLines.end()))},
        {"RMDIR", 15, Xdr().raw(Handle(13)).opaque("dir"), Xdr().u32(70),
         {"File Handle :  " + Hex64("0D"), "Remove Directory Name(3 bytes): dir"},
         {"Remove Directory results: 70 NFSERR_STALE"}},
        {"READDIR empty", 16, Xdr().raw(Handle(14)).u32(0xABC).u32(4096), Xdr().u32(0).u32(0).u32(1),
         {"File Handle :  " + Hex64("0E"), "Cookie Pointer: 00000ABC", "Directory Byte Count: 4096"},
         {"NFS_READDIR 16 Reply", "Return Value: 0 (NFS_OK)", "Boolean eof : 1"}},
        {"READDIR with entries", 16, Xdr().raw(Handle(14)).u32(0).u32(4096), Xdr().u32(0).append(entries),
         {"File Handle :  " + Hex64("0E"), "Cookie Pointer: 00000000", "Directory Byte Count: 4096"},
         {"NFS_READDIR 16 Reply", "Return Value: 0 (NFS_OK)", "Entry FileId : 11", "Entry Name : .",
          "Entry Cookie : 00000100", "Entry FileId : 12", "Entry Name : hosts", "Entry Cookie : 00000200",
          "Boolean eof : 1"}},
        {"READDIR status 13", 16, Xdr().raw(Handle(14)).u32(0).u32(4096), Xdr().u32(13).append(entries),
         {"File Handle :  " + Hex64("0E"), "Cookie Pointer: 00000000", "Directory Byte Count: 4096"},
         {"NFS_READDIR 16 Reply", "Return Value: 13 (NFSERR_ACCES)"}},
        {"STATFS", 17, Xdr().raw(Handle(15)), Xdr().u32(0).u32(8192).u32(4096).u32(1000).u32(500).u32(400),
         {"File Handle :  " + Hex64("0F")},
         {"STATFS status: 0", "STATFS trfrsize: 8192", "STATFS blocksize: 4096", "STATFS blocks: 1000",
          "STATFS blockfree: 500", "STATFS blocksavail: 400"}},
        {"ROOT has no lines", 3, Xdr(), Xdr(), {}, {}},
        {"LINK has no lines", 12, Xdr().raw(Handle(1)), Xdr().u32(0), {}, {}},
    });
}

TEST(QpdrpcNfs, LineOffsetsAndLengths) {
    constexpr int32_t call = kMessageAt + 40;
    constexpr int32_t reply = kMessageAt + 24;
    // The name line covers N + 4 bytes from the name's text; four bytes of
    // trailer keep that inside the frame.
    Exchange lookup = RunExchange("NFS", kNfs, 2, 4, Xdr().raw(Handle(2)).opaque("hosts").u32(0).bytes(),
                                  Xdr().u32(0).raw(Handle(3)).append(Fattr(1)).bytes());
    ASSERT_EQ(lookup.call.program.lines.size(), 2u);
    EXPECT_EQ(lookup.call.program.lines[0], (Line{call, 32, "File Handle :  " + Hex64("02")}));
    EXPECT_EQ(lookup.call.program.lines[1], (Line{call + 36, 9, "Lookup File Name(5 bytes): hosts"}));
    // At the frame's end the line is cut to the frame.
    Exchange last = RunExchange("NFS", kNfs, 2, 4, Xdr().raw(Handle(2)).opaque("hosts").bytes(), {});
    ASSERT_EQ(last.call.program.lines.size(), 2u);
    EXPECT_EQ(last.call.program.lines[1], (Line{call + 36, 8, "Lookup File Name(5 bytes): hosts"}));
    const auto &r = lookup.reply.program.lines;
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r[1].offset, reply + 4);
    EXPECT_EQ(r[2].offset, reply + 36);
    EXPECT_EQ(r[12].offset, reply + 36 + 40);
    EXPECT_EQ(r[13], (Line{reply + 36 + 44, 8, "Last Accessed Time: 1-JANUARY-70 0:0:0 GMT"}));
    EXPECT_EQ(r[15].offset, reply + 36 + 60);

    Exchange rename = RunExchange("NFS", kNfs, 2, 11,
                                  Xdr().raw(Handle(9)).opaque("abcde").raw(Handle(10)).opaque("xy").u32(0).bytes(),
                                  Xdr().u32(0).bytes());
    const auto &n = rename.call.program.lines;
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[1].offset, call + 36);
    EXPECT_EQ(n[1].length, 9);
    EXPECT_EQ(n[2].offset, call + 36 + 8);
    EXPECT_EQ(n[3].offset, call + 72 + 8);
    EXPECT_EQ(n[3].length, 6);

    Exchange create = RunExchange("NFS", kNfs, 2, 9,
                                  Xdr().raw(Handle(7)).opaque("new.txt").u32(1).u32(2).u32(3).u32(4).u32(0).u32(0)
                                      .u32(0).u32(0).bytes(),
                                  Xdr().u32(13).bytes());
    const auto &c = create.call.program.lines;
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[1].offset, call + 36);
    EXPECT_EQ(c[1].length, 8);
    EXPECT_EQ(c[2].offset, call + 36 + 8);
    EXPECT_EQ(c[6].offset, call + 52 + 8);
    EXPECT_EQ(c[7].offset, call + 60 + 8);
}

TEST(QpdrpcNfs, DataLengthsAreCutToTheFrame) {
    Exchange write = RunExchange("NFS", kNfs, 2, 8, Xdr().raw(Handle(6)).u32(0).u32(0).u32(0).u32(100000).raw("abcd").bytes(),
                                 Xdr().u32(70).bytes());
    const auto &w = write.call.program.lines;
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[5].offset, kMessageAt + 40 + 48);
    EXPECT_EQ(w[5].length, 4);
    Exchange read = RunExchange("NFS", kNfs, 2, 6, Xdr().raw(Handle(5)).u32(0).u32(0).u32(0).bytes(),
                                Xdr().u32(0).append(Fattr(1)).u32(0xFFFFFFF0).raw("12345678").bytes());
    const auto &r = read.reply.program.lines;
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[15].text, "Bytes of Data: -16");
    EXPECT_EQ(r[16].offset, kMessageAt + 24 + 76);
    EXPECT_EQ(r[16].length, 8);

    // A line covers at most what the host keeps for highlighting (15 bits).
    Exchange big = RunExchange("NFS", kNfs, 2, 6, Xdr().raw(Handle(5)).u32(0).u32(40000).u32(0).bytes(),
                               Xdr().u32(0).append(Fattr(1)).opaque(std::string(40000, 'd')).bytes());
    ASSERT_EQ(big.reply.program.lines.size(), 17u);
    EXPECT_EQ(big.reply.program.lines[16].length, 32767);
}

TEST(QpdrpcNfs, ReaddirShowsAtMost65Entries) {
    for (uint32_t entries : {65u, 70u}) {
        SCOPED_TRACE(entries);
        Xdr list;
        list.u32(0);
        for (uint32_t i = 0; i < entries; ++i) list.u32(1).u32(i).opaque("f" + std::to_string(i)).u32(i);
        list.u32(0).u32(1);
        Exchange e = RunExchange("NFS", kNfs, 2, 16, Xdr().raw(Handle(1)).u32(0).u32(8192).bytes(), list.bytes());
        ASSERT_EQ(e.reply.program.detailsStatus, PARSE_OK);
        const auto &lines = e.reply.program.lines;
        // With exactly 65 entries the end-of-file line still fits; with more,
        // the list is cut after 65 entries.
        ASSERT_EQ(lines.size(), entries == 65 ? 198u : 197u);
        EXPECT_EQ(lines[196].text, "Entry Cookie : 00000040");
        if (entries == 65) {
            EXPECT_EQ(lines[197].text, "Boolean eof : 1");
        }
    }
}

// Every name of the NFS value tables, looked up by its status value (not by
// its place in the table), and every month of the time text.
TEST(QpdrpcNfs, EveryTableNameByValue) {
    struct Case {
        const char *name;
        uint32_t procedure;
        Xdr results;
        std::string line; // the line that names the value
        size_t at;        // its place among the reply's lines
    };
    std::vector<Case> cases;
    const std::pair<uint32_t, const char *> removeStatus[] = {
        {0, "NFS_OK"},       {2, "NFSERR_NOENT"},  {5, "NFSERR_IO"},           {13, "NFSERR_ACCES"},
        {20, "NFSERR_NOTDIR"}, {21, "NFSERR_ISDIR"}, {63, "NFSERR_NAMETOOLONG"}, {30, "NFSERR_ROFS"},
        {70, "NFSERR_STALE"}};
    for (auto [value, name] : removeStatus) {
        std::string v = std::to_string(value) + " " + name;
        cases.push_back({name, 10, Xdr().u32(value), "Remove results: " + v, 0});
        cases.push_back({name, 11, Xdr().u32(value), "Rename results: " + v, 0});
        cases.push_back({name, 15, Xdr().u32(value), "Remove Directory results: " + v, 0});
    }
    const std::pair<uint32_t, const char *> readStatus[] = {{0, "NFS_OK"},        {2, "NFSERR_NOENT"},
                                                            {5, "NFSERR_IO"},     {13, "NFSERR_ACCES"},
                                                            {20, "NFSERR_NOTDIR"}, {70, "NFSERR_STALE"}};
    for (auto [value, name] : readStatus)
        cases.push_back({name, 16, Xdr().u32(value).u32(0).u32(1),
                         "Return Value: " + std::to_string(value) + " (" + name + ")", 1});
    const char *types[] = {"NFNON", "NFREG", "NFDIR", "NFBLK", "NFCHR", "NFLNK"};
    for (uint32_t type = 0; type < 6; ++type)
        cases.push_back({types[type], 1, Xdr().u32(0).append(Fattr(type)),
                         "File Type : " + std::to_string(type) + " " + types[type], 1});
    // The 15th of each month of 1997 at 12:00:00 UTC.
    const char *months[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                            "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    const uint32_t monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint32_t startOfMonth = 852076800; // 1 January 1997
    for (int month = 0; month < 12; ++month) {
        uint32_t when = startOfMonth + 14 * 86400 + 12 * 3600;
        cases.push_back({months[month], 1, Xdr().u32(0).append(Fattr(1, when)),
                         std::string("Last Accessed Time: 15-") + months[month] + "-97 12:0:0 GMT", 12});
        startOfMonth += monthDays[month] * 86400;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Exchange e = RunExchange("NFS", kNfs, 2, c.procedure, Xdr().raw(Handle(1)).u32(0).u32(0).bytes(),
                                 c.results.bytes());
        ASSERT_EQ(e.reply.program.detailsStatus, PARSE_OK);
        ASSERT_GT(e.reply.program.lines.size(), c.at);
        EXPECT_EQ(e.reply.program.lines[c.at].text, c.line);
    }
}

TEST(QpdrpcNfs, Rejections) {
    struct Case {
        const char *name;
        uint32_t procedure;
        Xdr results;
    };
    Case cases[] = {
        {"REMOVE status 1 is not in the table", 10, Xdr().u32(1)},
        {"RENAME status 3 is not in the table", 11, Xdr().u32(3)},
        {"READDIR status 21 is not a directory-read status", 16, Xdr().u32(21)},
        {"file type 6", 1, Xdr().u32(0).append(Fattr(6))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exchange e = RunExchange("NFS", kNfs, 2, c.procedure, Xdr().raw(Handle(1)).u32(0).u32(0).bytes(),
                                 c.results.bytes());
        ASSERT_EQ(e.reply.program.summaryStatus, PARSE_OK);
        EXPECT_EQ(e.reply.program.detailsStatus, PARSE_REJECTED);
        EXPECT_TRUE(e.reply.program.lines.empty());
    }
}

TEST(QpdrpcNfs, OtherVersionsAreNotThisVariant) {
    Exchange v3 = RunExchange("NFS", kNfs, 3, 1, Xdr().raw(Handle(1)).bytes(), Xdr().u32(0).bytes());
    ASSERT_EQ(v3.call.program.summaryStatus, PARSE_OK);
    EXPECT_STREQ(v3.call.program.summary.summary, "Network File System  Proc: 1  NFS_GETATTR  CALL");
    EXPECT_EQ(v3.call.program.detailsStatus, PARSE_NOT_VARIANT);
    EXPECT_TRUE(v3.call.program.lines.empty());
    EXPECT_EQ(v3.reply.program.detailsStatus, PARSE_NOT_VARIANT);

    Exchange high = RunExchange("NFS", kNfs, 3, 18, {}, {});
    EXPECT_EQ(high.call.rpc.summaryStatus, PARSE_OK);
    EXPECT_EQ(high.call.program.summaryStatus, PARSE_REJECTED);
    EXPECT_EQ(high.reply.program.summaryStatus, PARSE_REJECTED);
}

TEST(QpdrpcNfs, SafeOnEveryPrefix) {
    // The RPC summary leaves the procedure for the program layer; each prefix
    // of the arguments is then decoded on its own.
    auto frame = Frame(CallHeader(0x5AFE0001, kNfs, 2, 9)
                           .raw(Handle(7)).opaque("new.txt").u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(8)
                           .bytes());
    ASSERT_EQ(Decode("RPC", frame).summaryStatus, PARSE_OK);
    qmx::testing::ExpectSafeOnEveryPrefix(Plugin().summary("NFS"), Plugin().details("NFS"), frame, kMessageAt + 40, 200);
    // The READDIR reply, through the call of another xid.
    Decode("RPC", Frame(CallHeader(0x5AFE0002, kNfs, 2, 16).raw(Handle(1)).u32(0).u32(0).bytes()));
    auto readdir = Frame(AcceptedReply(0x5AFE0002).u32(0).u32(1).u32(5).opaque("name").u32(9).u32(0).u32(1).bytes());
    ASSERT_EQ(Decode("RPC", readdir).summaryStatus, PARSE_OK);
    qmx::testing::ExpectSafeOnEveryPrefix(Plugin().summary("NFS"), Plugin().details("NFS"), readdir,
                                          kMessageAt + 24, 200);
}

TEST(QpdrpcNfs, SummariesNameEveryProcedure) { ExpectEveryProcedureNamed(kNfsProgram); }

} // namespace
