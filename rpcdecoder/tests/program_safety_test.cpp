// program_safety_test.cpp - what every program layer shares: a procedure
// beyond its table is rejected, and on every prefix of its arguments or
// results its walks stay inside the frame and the line budget.
#include <gtest/gtest.h>

#include "plugin.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;

namespace {

struct Case {
    const char *name;
    const char *tag;
    uint32_t program;
    uint32_t version;
    uint32_t procedure;
    bool reply;  // the body is a reply's results (else a call's arguments)
    Xdr body;
    int32_t maxLines;
};

TEST(QpdrpcPrograms, SafeOnEveryPrefix) {
    Xdr dump;
    for (int i = 0; i < 3; ++i) dump.u32(1).u32(100000).u32(2).u32(17).u32(111);
    dump.u32(0);
    Xdr exports = Xdr().u32(1).opaque("/export").u32(1).opaque("a").u32(1).opaque("staff1").u32(0).u32(0);
    Xdr fattr;
    fattr.u32(2);
    for (int i = 0; i < 16; ++i) fattr.u32(static_cast<uint32_t>(i));
    Case cases[] = {
        {"PMAP DUMP reply", "PMAP", 100000, 2, 4, true, dump, 20},
        {"PMAP SET call", "PMAP", 100000, 2, 1, false, Xdr().u32(1).u32(2).u32(6).u32(4), 20},
        {"MOUNT EXPORT reply", "MNT", 100005, 1, 5, true, exports, 20},
        {"MOUNT DUMP reply", "MNT", 100005, 1, 2, true, Xdr().u32(1).opaque("host").opaque("/dir").u32(0), 20},
        {"NFS READ reply", "NFS", 100003, 2, 6, true, Xdr().u32(0).append(fattr).opaque("data"), 200},
        {"NFS RENAME call", "NFS", 100003, 2, 11, false,
         Xdr().raw(std::vector<uint8_t>(32, 1)).opaque("a").raw(std::vector<uint8_t>(32, 2)).opaque("bc"), 200},
        {"NLM LOCK call", "NLM", 100021, 3, 2, false,
         Xdr().opaque("cookie").u32(1).u32(1).opaque("host").opaque("fh").opaque("oh").u32(1).u32(2).u32(3).u32(0)
             .u32(4),
         20},
        {"NLM TEST reply", "NLM", 100021, 3, 1, true,
         Xdr().opaque("c").u32(1).u32(1).u32(2).opaque("oh").u32(3).u32(4), 20},
        {"NSM MON call", "NSM", 100024, 1, 2, false,
         Xdr().opaque("mon6ch").opaque("me").u32(1).u32(2).u32(3).raw(std::string(16, 'p')), 20},
    };
    uint32_t xid = 0x5AFE1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++xid;
        Xdr call = CallHeader(xid, c.program, c.version, c.procedure);
        if (!c.reply) call.append(c.body);
        std::vector<uint8_t> frame = Frame(call.bytes());
        Layer rpc = Decode("RPC", frame);
        ASSERT_EQ(rpc.summaryStatus, PARSE_OK);
        if (c.reply) {
            frame = Frame(AcceptedReply(xid).append(c.body).bytes());
            rpc = Decode("RPC", frame);
            ASSERT_EQ(rpc.summaryStatus, PARSE_OK);
        }
        qmx::testing::ExpectSafeOnEveryPrefix(Plugin().summary(c.tag), Plugin().details(c.tag), frame,
                                              kMessageAt + rpc.summary.headerLength, c.maxLines);
    }
}

TEST(QpdrpcPrograms, ProcedureBeyondTheTableIsRejected) {
    struct Beyond {
        const char *tag;
        uint32_t program;
        uint32_t version;
        uint32_t procedure; // the first one the table does not name
    };
    const Beyond cases[] = {
        {"PMAP", 100000, 2, 5}, {"MNT", 100005, 1, 6}, {"NFS", 100003, 2, 18},
        {"NLM", 100021, 3, 24}, {"NSM", 100024, 1, 7},
    };
    for (const Beyond &c : cases) {
        SCOPED_TRACE(c.tag);
        Exchange last = RunExchange(c.tag, c.program, c.version, c.procedure - 1, {}, {});
        EXPECT_EQ(last.call.program.summaryStatus, PARSE_OK);
        EXPECT_EQ(last.reply.program.summaryStatus, PARSE_OK);
        Exchange e = RunExchange(c.tag, c.program, c.version, c.procedure, {}, {});
        EXPECT_EQ(e.call.rpc.summaryStatus, PARSE_OK);
        EXPECT_EQ(e.call.program.summaryStatus, PARSE_REJECTED);
        EXPECT_EQ(e.reply.rpc.summaryStatus, PARSE_OK);
        EXPECT_EQ(e.reply.program.summaryStatus, PARSE_REJECTED);
    }
}

} // namespace
