// nlm_nsm_test.cpp - the lock manager and status monitor layers: every call
// and reply row, the cookie, string and netobj lines with their padded
// lengths, the version test and the rejections.
#include <gtest/gtest.h>

#include "plugin.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;

namespace {

constexpr uint32_t kNlm = 100021;
constexpr uint32_t kNsm = 100024;
using Lines = std::vector<std::string>;

const std::string kCookie8 = "cookie08";
const std::string kFh32(32, 'f');

// alock: caller_name, fh, oh, uppid, l_offset, l_len.
Xdr Alock() { return Xdr().opaque("host5").opaque(kFh32).opaque("oh04").u32(4242).u32(100).u32(200); }

const ProgramUnderTest kNlmProgram = {
    "NLM", kNlm, 3, "NLM Protocol Proc: ",
    {"NLM_NULL", "NLM_TEST", "NLM_LOCK", "NLM_CANCEL", "NLM_UNLOCK", "NLM_GRANTED", "NLM_TEST_MSG", "NLM_LOCK_MSG",
     "NLM_CANCEL_MSG", "NLM_UNLOCK_MSG", "NLM_GRANTED_MSG", "NLM_TEST_RES", "NLM_LOCK_RES", "NLM_CANCEL_RES",
     "NLM_UNLOCK_RES", "NLM_GRANTED_RES", "", "", "", "", "NLM_SHARE", "NLM_UNSHARE", "NLM_NM_LOCK", "NLM_FREE_ALL"}};
const ProgramUnderTest kNsmProgram = {
    "NSM", kNsm, 1, "NSM Protocol Proc: ",
    {"SM_NULL", "SM_STAT", "SM_MON", "SM_UNMON", "SM_UNMON_ALL", "SM_SIMU_CRASH", "SM_NOTIFY"}};

// One side of an exchange: a call's arguments or a reply's results.
struct Case {
    const char *name;
    uint32_t procedure;
    Xdr message;
    Lines lines;
    bool rejected = false;
};

void RunCalls(const ProgramUnderTest &program, const std::vector<Case> &cases) {
    std::vector<ProgramCase> exchanges;
    for (const Case &c : cases)
        exchanges.push_back({c.name, c.procedure, c.message, {}, c.lines, {},
                             c.rejected ? PARSE_REJECTED : PARSE_OK, PARSE_OK, true, false});
    ExpectExchanges(program, exchanges);
}

void RunReplies(const ProgramUnderTest &program, const std::vector<Case> &cases) {
    std::vector<ProgramCase> exchanges;
    for (const Case &c : cases)
        exchanges.push_back({c.name, c.procedure, {}, c.message, {}, c.lines, PARSE_OK,
                             c.rejected ? PARSE_REJECTED : PARSE_OK, false, true});
    ExpectExchanges(program, exchanges);
}

TEST(QpdrpcNlm, Summaries) {
    Exchange lock = RunExchange("NLM", kNlm, 3, 2, {}, {});
    EXPECT_STREQ(lock.call.program.summary.summary, "NLM Protocol Proc: 2  NLM_LOCK  CALL");
    EXPECT_STREQ(lock.reply.program.summary.summary, "NLM Protocol Proc: 2  NLM_LOCK  REPLY");
    Exchange empty = RunExchange("NLM", kNlm, 3, 17, {}, {});
    EXPECT_STREQ(empty.call.program.summary.summary, "NLM Protocol Proc: 17    CALL");
    EXPECT_TRUE(empty.call.program.lines.empty());
    EXPECT_EQ(empty.call.program.detailsStatus, PARSE_OK);
}

TEST(QpdrpcNlm, LockCallLinesAndOffsets) {
    Xdr args = Xdr().opaque(kCookie8).u32(1).u32(0).append(Alock()).u32(1).u32(77);
    Exchange e = RunExchange("NLM", kNlm, 3, 2, args.bytes(), {});
    constexpr int32_t o = kMessageAt + 40;
    // cookie 4+8, block, exclusive, caller 4+8, fh 4+32, oh 4+4, then words.
    std::vector<Line> expected = {
        {o + 4, 8, "NLM_LOCK Cookie size 8 bytes"},
        {o + 12, 4, "NLM_LOCK Block: TRUE"},
        {o + 16, 4, "NLM_LOCK Exclusive: FALSE"},
        {o + 24, 8, "NLM_LOCK:alock:caller_name host5"},
        {o + 36, 32, "NLM_LOCK:alock:fh 32 bytes"},
        {o + 72, 4, "NLM_LOCK:alock:oh 4 bytes"},
        {o + 76, 4, "NLM_LOCK:alock:uppid: 4242"},
        {o + 80, 4, "NLM_LOCK:alock:File offset: 100"},
        {o + 84, 4, "NLM_LOCK:alock:size of record: 200"},
        {o + 88, 4, "NLM_LOCK:Reclaim: TRUE"},
        {o + 92, 4, "NLM_LOCK:state: 77"},
    };
    EXPECT_EQ(e.call.program.lines, expected);
}

TEST(QpdrpcNlm, CallRows) {
    Xdr alockArgs = Xdr().opaque("ck").u32(0).append(Alock());
    RunCalls(kNlmProgram,
             {
                 {"NULL", 0, Xdr(), {"NLM Procedure 0 Call"}},
                 {"TEST", 1, Xdr().opaque("ck").u32(1).append(Alock()),
                  {"NLM_TEST Cookie 4 bytes", "NLM_TEST Exclusive Access: TRUE", "NLM_TEST:alock:caller_name host5",
                   "NLM_TEST:alock:fh 32 bytes", "NLM_TEST:alock:oh 4 bytes", "NLM_TEST:alock:uppid: 4242",
                   "NLM_TEST:alock:File offset: 100", "NLM_TEST:alock:size of record: 200"}},
                 {"CANCEL", 3, Xdr().opaque("ck").u32(0).u32(1).append(Alock()),
                  {"NLM_CANCEL Cookie size 4 bytes", "NLM_CANCEL Block: FALSE", "NLM_CANCEL Exclusive: TRUE",
                   "NLM_CANCEL:alock:caller_name host5", "NLM_CANCEL:alock:fh 32 bytes", "NLM_CANCEL:alock:oh 4 bytes",
                   "NLM_CANCEL:alock:uppid: 4242", "NLM_CANCEL:alock:File offset: 100",
                   "NLM_CANCEL:alock:size of record: 200"}},
                 {"UNLOCK", 4, Xdr().opaque("ck").append(Alock()),
                  {"NLM_UNLOCK Cookie size 4 bytes", "NLM_UNLOCK:alock:caller_name host5", "NLM_UNLOCK:alock:fh 32 bytes",
                   "NLM_UNLOCK:alock:oh 4 bytes", "NLM_UNLOCK:alock:File offset: 100",
                   "NLM_UNLOCK:alock:size of record: 200"}},
                 {"GRANTED", 5, alockArgs,
                  {"NLM_GRANTED Cookie 4 bytes", "NLM_GRANTED Exclusive Access: FALSE",
                   "NLM_GRANTED:alock:caller_name host5", "NLM_GRANTED:alock:fh 32 bytes", "NLM_GRANTED:alock:oh 4 bytes",
                   "NLM_GRANTED:alock:uppid: 4242", "NLM_GRANTED:alock:File offset: 100",
                   "NLM_GRANTED:alock:size of record: 200"}},
                 {"TEST_MSG", 6, alockArgs,
                  {"NLM_TEST_MSG Cookie 4 bytes", "NLM_TEST_MSG Exclusive Access: FALSE",
                   "NLM_TEST_MSG:alock:caller_name host5", "NLM_TEST_MSG:alock:fh 32 bytes",
                   "NLM_TEST_MSG:alock:oh 4 bytes", "NLM_TEST_MSG:alock:uppid: 4242",
                   "NLM_TEST_MSG:alock:File offset: 100", "NLM_TEST_MSG:alock:size of record: 200"}},
                 {"LOCK_MSG", 7, Xdr().opaque("ck").u32(0).u32(0).append(Alock()).u32(0).u32(3),
                  {"NLM_LOCK_MSG Cookie size 4 bytes", "NLM_LOCK_MSG Block: FALSE", "NLM_LOCK_MSG Exclusive: FALSE",
                   "NLM_LOCK_MSG:alock:caller_name host5", "NLM_LOCK_MSG:alock:fh 32 bytes",
                   "NLM_LOCK_MSG:alock:oh 4 bytes", "NLM_LOCK_MSG:alock:uppid: 4242",
                   "NLM_LOCK_MSG:alock:File offset: 100", "NLM_LOCK_MSG:alock:size of record: 200",
                   "NLM_LOCK_MSG:Reclaim: FALSE", "NLM_LOCK_MSG:state: 3"}},
                 {"CANCEL_MSG", 8, Xdr().opaque("ck").u32(1).u32(1).append(Alock()),
                  {"NLM_CANCEL_MSG Cookie size 4 bytes", "NLM_CANCEL_MSG Block: TRUE", "NLM_CANCEL_MSG Exclusive: TRUE",
                   "NLM_CANCEL_MSG:alock:caller_name host5", "NLM_CANCEL_MSG:alock:fh 32 bytes",
                   "NLM_CANCEL_MSG:alock:oh 4 bytes", "NLM_CANCEL_MSG:alock:uppid: 4242",
                   "NLM_CANCEL_MSG:alock:File offset: 100", "NLM_CANCEL_MSG:alock:size of record: 200"}},
                 {"UNLOCK_MSG", 9, Xdr().opaque("ck").append(Alock()),
                  {"NLM_UNLOCK_MSG Cookie size 4 bytes", "NLM_UNLOCK_MSG:alock:caller_name host5",
                   "NLM_UNLOCK_MSG:alock:fh 32 bytes", "NLM_UNLOCK_MSG:alock:oh 4 bytes",
                   "NLM_UNLOCK_MSG:alock:File offset: 100", "NLM_UNLOCK_MSG:alock:size of record: 200"}},
                 {"GRANTED_MSG", 10, alockArgs,
                  {"NLM_GRANTED_MSG Cookie 4 bytes", "NLM_GRANTED_MSG Exclusive Access: FALSE",
                   "NLM_GRANTED_MSG:alock:caller_name host5", "NLM_GRANTED_MSG:alock:fh 32 bytes",
                   "NLM_GRANTED_MSG:alock:oh 4 bytes", "NLM_GRANTED_MSG:alock:uppid: 4242",
                   "NLM_GRANTED_MSG:alock:File offset: 100", "NLM_GRANTED_MSG:alock:size of record: 200"}},
                 {"TEST_RES stat 0", 11, Xdr().opaque(kCookie8).u32(0).u32(1).u32(99).opaque("oh").u32(10).u32(20),
                  {"NLM_TEST_RES Cookie size 8 bytes", "NLM_TEST_RES stat: 0"}},
                 {"TEST_RES stat 1", 11, Xdr().opaque(kCookie8).u32(1).u32(1).u32(99).opaque("oh").u32(10).u32(20),
                  {"NLM_TEST_RES Cookie size 8 bytes", "NLM_TEST_RES stat: 1", "NLM_TEST_RES:holder:exclusive: TRUE",
                   "NLM_TEST_RES:holder:uppid: 99", "NLM_TEST_RES:holder:oh: 4 bytes", "NLM_TEST_RES:holder:offset 10",
                   "NLM_TEST_RES:holder:len 20"}},
                 {"LOCK_RES", 12, Xdr().opaque("c").u32(3),
                  {"NLM_LOCK_RES Cookie size 4 bytes", "NLM_LOCK_RES stat: 3 (LCK_BLOCKED)"}},
                 {"CANCEL_RES", 13, Xdr().opaque("c").u32(0),
                  {"NLM_CANCEL_RES Cookie size 4 bytes", "NLM_CANCEL_RES stat: 0 (LCK_GRANTED)"}},
                 {"UNLOCK_RES", 14, Xdr().opaque("c").u32(2),
                  {"NLM_UNLOCK_RES Cookie size 4 bytes", "NLM_UNLOCK_RES stat: 2 (LCK_DENIED_NOLOCKS)"}},
                 {"GRANTED_RES", 15, Xdr().opaque("c").u32(4),
                  {"NLM_GRANTED_RES Cookie size 4 bytes", "NLM_GRANTED_RES stat: 4 (LCK_DENIED_GRACE_PERIOD)"}},
                 {"GRANTED_RES stat 5", 15, Xdr().opaque("c").u32(5), {}, true},
                 {"SHARE", 20, Xdr().opaque("c").opaque("host5").opaque(kFh32).opaque("oh04").u32(3).u32(2).u32(0),
                  {"NLM_SHARE Cookie size 4 bytes", "NLM_SHARE:share:caller_name host5", "NLM_SHARE:share:fh 32 bytes",
                   "NLM_SHARE:share:oh 4 bytes", "NLM_SHARE:share:sharing mode 3 (fsm_DRW)",
                   "NLM_SHARE:share:access mode 2 (fsa_W)", "NLM_SHARE:reclaim FALSE"}},
                 {"UNSHARE", 21, Xdr().opaque("c").opaque("host5").opaque(kFh32).opaque("oh04").u32(0).u32(1).u32(1),
                  {"NLM_UNSHARE Cookie size 4 bytes", "NLM_UNSHARE:share:caller_name host5",
                   "NLM_UNSHARE:share:fh 32 bytes", "NLM_UNSHARE:share:oh 4 bytes",
                   "NLM_UNSHARE:share:sharing mode 0 (fsm_DN)", "NLM_UNSHARE:share:access mode 1 (fsa_R)",
                   "NLM_UNSHARE:reclaim TRUE"}},
                 {"SHARE mode 1 access 0", 20, Xdr().opaque("c").opaque("h").opaque("f").opaque("o").u32(1).u32(0).u32(1),
                  {"NLM_SHARE Cookie size 4 bytes", "NLM_SHARE:share:caller_name h", "NLM_SHARE:share:fh 4 bytes",
                   "NLM_SHARE:share:oh 4 bytes", "NLM_SHARE:share:sharing mode 1 (fsm_DR)",
                   "NLM_SHARE:share:access mode 0 (fsa_NONE)", "NLM_SHARE:reclaim TRUE"}},
                 {"UNSHARE mode 2 access 3", 21, Xdr().opaque("c").opaque("h").opaque("f").opaque("o").u32(2).u32(3).u32(0),
                  {"NLM_UNSHARE Cookie size 4 bytes", "NLM_UNSHARE:share:caller_name h", "NLM_UNSHARE:share:fh 4 bytes",
                   "NLM_UNSHARE:share:oh 4 bytes", "NLM_UNSHARE:share:sharing mode 2 (fsm_DW)",
                   "NLM_UNSHARE:share:access mode 3 (fsa_RW)", "NLM_UNSHARE:reclaim FALSE"}},
                 {"SHARE mode 4", 20, Xdr().opaque("c").opaque("h").opaque("f").opaque("o").u32(4).u32(0).u32(0), {},
                  true},
                 {"SHARE access 4", 20, Xdr().opaque("c").opaque("h").opaque("f").opaque("o").u32(0).u32(4).u32(0), {},
                  true},
                 {"NM_LOCK", 22, Xdr().opaque("c").u32(0).u32(1).append(Alock()).u32(0).u32(5),
                  {"NLM_NMLOCK Cookie size 4 bytes", "NLM_NMLOCK Block: FALSE", "NLM_NMLOCK Exclusive: TRUE",
                   "NLM_NMLOCK:alock:caller_name host5", "NLM_NMLOCK:alock:fh 32 bytes", "NLM_NMLOCK:alock:oh 4 bytes",
                   "NLM_NMLOCK:alock:uppid: 4242", "NLM_NMLOCK:alock:File offset: 100",
                   "NLM_NMLOCK:alock:size of record: 200", "NLM_NMLOCK:Reclaim: FALSE", "NLM_NMLOCK:state: 5"}},
                 {"FREE_ALL", 23, Xdr().opaque("client").u32(9), {"NLM_FREE_ALL: name: client", "NLM_FREE_ALL: state 9"}},
                 {"procedure 16 has no lines", 16, Xdr().u32(1), {}},
             });
}

TEST(QpdrpcNlm, UnlockShowsOffsetNotUppid) {
    Exchange e = RunExchange("NLM", kNlm, 3, 4, Xdr().opaque("ck").append(Alock()).bytes(), {});
    const auto &lines = e.call.program.lines;
    ASSERT_EQ(lines.size(), 6u);
    constexpr int32_t o = kMessageAt + 40;
    EXPECT_EQ(lines[4], (Line{o + 8 + 12 + 36 + 8 + 4, 4, "NLM_UNLOCK:alock:File offset: 100"}));
}

TEST(QpdrpcNlm, ReplyRows) {
    RunReplies(kNlmProgram,
               {
                   {"NULL", 0, Xdr(), {"NLM Procedure 0 Reply"}},
                   {"TEST stat 0", 1, Xdr().opaque("ck").u32(0).u32(0).u32(7).opaque("o").u32(1).u32(2), {"NLM_TEST Cookie size 4 bytes", "NLM_TEST_RES stat: 0"}},
                   {"TEST stat 1", 1, Xdr().opaque("ck").u32(1).u32(0).u32(7).opaque("o").u32(1).u32(2),
                    {"NLM_TEST Cookie size 4 bytes", "NLM_TEST_RES stat: 1", "NLM_TEST:holder:exclusive: FALSE",
                     "NLM_TEST:holder:uppid: 7", "NLM_TEST:holder:oh: 4 bytes", "NLM_TEST:holder:offset 1",
                     "NLM_TEST:holder:len 2"}},
                   {"LOCK", 2, Xdr().opaque("ck").u32(0), {"NLM_LOCK Cookie size 4 bytes", "NLM_LOCK stat: 0 (LCK_GRANTED)"}},
                   {"CANCEL", 3, Xdr().opaque("ck").u32(1),
                    {"NLM_CANCEL Cookie size 4 bytes", "NLM_CANCEL stat: 1 (LCK_DENIED)"}},
                   {"UNLOCK", 4, Xdr().opaque("ck").u32(0),
                    {"NLM_UNLOCK Cookie size 4 bytes", "NLM_UNLOCK stat: 0 (LCK_GRANTED)"}},
                   {"GRANTED", 5, Xdr().opaque("ck").u32(3),
                    {"NLM_GRANTED Cookie size 4 bytes", "NLM_GRANTED stat: 3 (LCK_BLOCKED)"}},
                   {"LOCK stat 5", 2, Xdr().opaque("ck").u32(5), {}, true},
                   {"TEST_MSG", 6, Xdr(), {"NLM_TEST_MSG 6 Reply"}},
                   {"LOCK_MSG", 7, Xdr(), {"NLM_LOCK_MSG 7 Reply"}},
                   {"CANCEL_MSG", 8, Xdr(), {"NLM_CANCEL_MSG 8 Reply"}},
                   {"UNLOCK_MSG", 9, Xdr(), {"NLM_UNLOCK_MSG 9 Reply"}},
                   {"GRANTED_MSG", 10, Xdr(), {"NLM_GRANTED_MSG 10 Reply"}},
                   {"TEST_RES", 11, Xdr(), {"NLM_TEST_RES 11 Reply"}},
                   {"LOCK_RES", 12, Xdr(), {"NLM_LOCK_RES 12 Reply"}},
                   {"CANCEL_RES", 13, Xdr(), {"NLM_CANCEL_RES 13 Reply"}},
                   {"UNLOCK_RES", 14, Xdr(), {"NLM_UNLOCK_RES 14 Reply"}},
                   {"GRANTED_RES", 15, Xdr(), {"NLM_GRANTED_RES 15 Reply"}},
                   {"SHARE stat 1", 20, Xdr().opaque("ck").u32(1).u32(12),
                    {"NLM_SHARE Reply Cookie size 4 bytes", "NLM_SHARE Reply:stat: 1 (LCK_DENIED)",
                     "NLM_SHARE Reply:sequence: 12"}},
                   {"UNSHARE stat 0", 21, Xdr().opaque("ck").u32(0).u32(3),
                    {"NLM_SHARE Reply Cookie size 4 bytes", "NLM_SHARE Reply:stat: 0 (LCK_GRANTED)",
                     "NLM_SHARE Reply:sequence: 3"}},
                   {"UNSHARE stat 1", 21, Xdr().opaque("ck").u32(1).u32(3), {}, true},
                   {"NM_LOCK", 22, Xdr().opaque("ck").u32(4),
                    {"NLM_NMLOCK Cookie size 4 bytes", "NLM_NMLOCK stat: 4 (LCK_DENIED_GRACE_PERIOD)"}},
                   {"FREE_ALL", 23, Xdr(), {"NLM_FREE_ALL 23 Reply"}},
                   {"procedure 19", 19, Xdr().u32(0), {}},
               });
}

TEST(QpdrpcNlm, OnlyVersion3CallsAreDecoded) {
    Xdr args = Xdr().opaque(kCookie8).u32(1).u32(0).append(Alock()).u32(1).u32(77);
    Exchange v1 = RunExchange("NLM", kNlm, 1, 2, args.bytes(), Xdr().opaque("ck").u32(0).bytes());
    ASSERT_EQ(v1.call.program.summaryStatus, PARSE_OK);
    EXPECT_STREQ(v1.call.program.summary.summary, "NLM Protocol Proc: 2  NLM_LOCK  CALL");
    EXPECT_EQ(v1.call.program.detailsStatus, PARSE_NOT_VARIANT);
    EXPECT_TRUE(v1.call.program.lines.empty());
    // Replies are not tested for their version.
    EXPECT_EQ(v1.reply.program.detailsStatus, PARSE_OK);
    EXPECT_EQ(v1.reply.program.lines.size(), 2u);
}

TEST(QpdrpcNsm, CallRows) {
    RunCalls(kNsmProgram,
             {
                 {"NULL", 0, Xdr(), {"NSM Procedure 0 Call"}},
                 {"STAT", 1, Xdr().opaque("server"), {"NSM_STAT: monitor name: server"}},
                 {"MON", 2, Xdr().opaque("mon6ch").opaque("me").u32(100021).u32(4).u32(16).raw(std::string(16, 'p')),
                  {"NSM_MON:mon_id: monitor name: mon6ch", "NSM_MON:mon_id:my_id:hostname: me",
                   "NSM_MON:mon_id:my_id:Program: 100021", "NSM_MON:mon_id:my_id:Version: 4",
                   "NSM_MON:mon_id:my_id:Procedure: 16"}},
                 {"UNMON", 3, Xdr().opaque("peer").opaque("me").u32(100021).u32(4).u32(16),
                  {"NSM_UNMON:mon_id: monitor name: peer", "NSM_MON:mon_id:my_id:hostname: me",
                   "NSM_MON:mon_id:my_id:Program: 100021", "NSM_MON:mon_id:my_id:Version: 4",
                   "NSM_MON:mon_id:my_id:Procedure: 16"}},
                 {"UNMON_ALL", 4, Xdr().opaque("me").u32(100021).u32(4).u32(16),
                  {"NSM_UNMON_ALL:my_id:hostname: me", "NSM_UNMON_ALL:my_id:Program: 100021",
                   "NSM_UNMON_ALL:my_id:Version: 4", "NSM_UNMON_ALL:my_id:Procedure: 16"}},
                 {"SIMU_CRASH", 5, Xdr(), {"NSM Procedure 5 Call"}},
                 {"NOTIFY", 6, Xdr().opaque("rebooted").u32(7),
                  {"NSM_NOTIFY:stat_chge:mon_name:rebooted", "NSM_NOTIFY:stat_chge:state:7"}},
             });
}

TEST(QpdrpcNsm, MonLinesFollowThePaddedName) {
    Xdr args = Xdr().opaque("mon6ch").opaque("me").u32(100021).u32(4).u32(16).raw(std::string(16, 'p'));
    Exchange e = RunExchange("NSM", kNsm, 1, 2, args.bytes(), {});
    constexpr int32_t o = kMessageAt + 40;
    std::vector<Line> expected = {
        {o, 10, "NSM_MON:mon_id: monitor name: mon6ch"},
        {o + 12, 6, "NSM_MON:mon_id:my_id:hostname: me"},
        {o + 20, 4, "NSM_MON:mon_id:my_id:Program: 100021"},
        {o + 24, 4, "NSM_MON:mon_id:my_id:Version: 4"},
        {o + 28, 4, "NSM_MON:mon_id:my_id:Procedure: 16"},
    };
    EXPECT_EQ(e.call.program.lines, expected);
    EXPECT_STREQ(e.call.program.summary.summary, "NSM Protocol Proc: 2  SM_MON  CALL");
}

TEST(QpdrpcNsm, ReplyRows) {
    RunReplies(kNsmProgram,
               {
                   {"NULL", 0, Xdr(), {"NSM Procedure 0 Reply"}},
                   {"STAT", 1, Xdr().u32(0).u32(3), {"NSM_STAT Reply:status: 0 (STAT_SUCC)", "NSM_STAT Reply:state: 3"}},
                   {"MON", 2, Xdr().u32(1).u32(5), {"NSM_STAT Reply:status: 1 (STAT_FAIL)", "NSM_STAT Reply:state: 5"}},
                   {"MON result 2", 2, Xdr().u32(2).u32(5), {}, true},
                   {"UNMON", 3, Xdr().u32(9), {"NSM_UNMON Reply:state: 9"}},
                   {"UNMON_ALL", 4, Xdr().u32(11), {"NSM_UNMON_ALL Reply:state: 11"}},
                   {"SIMU_CRASH", 5, Xdr(), {"NSM Procedure 5 Reply"}},
                   {"NOTIFY", 6, Xdr(), {"NSM Procedure 6 Reply"}},
               });
}

TEST(QpdrpcNlm, SummariesNameEveryProcedure) { ExpectEveryProcedureNamed(kNlmProgram); }

TEST(QpdrpcNsm, SummariesNameEveryProcedure) { ExpectEveryProcedureNamed(kNsmProgram); }

} // namespace
