// rpc_message_test.cpp - the RPC message layer: registration, call and
// reply summaries and lines, matching by xid, credentials and verifiers,
// header lengths and the rejections.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin.h"
#include "xdr_writer.h"

using namespace qpdrpc_test;
using Lines = std::vector<std::string>;

namespace {

constexpr uint32_t kNfs = 100003;

uint32_t KeyProgram(const SummaryResult &r) {
    uint32_t program = 0;
    std::memcpy(&program, r.nextKey, 4);
    return program;
}

std::string KeySpace(const SummaryResult &r) { return std::string(r.nextKeySpace, r.nextKeySpaceLength); }

TEST(QpdrpcRegistration, SixDeclarationsInOrderThenRejected) {
    struct Expected {
        const char *name;
        uint32_t level;
        uint32_t program;
        const char *keySpace;
        uint32_t maxLines;
        const char *tag;
        ParseStatus status;
    };
    const Expected expected[] = {
        {"RPC - Remote Procedure Call", 5, 0, "Port Number", 30, "RPC", PARSE_MORE},
        {"NFS - Network FileSystem Protocol", 6, 100003, "Program Number", 200, "NFS", PARSE_MORE},
        {"MOUNT - Mount Protocol", 6, 100005, "Program Number", 20, "MNT", PARSE_MORE},
        {"NLM - Network Lock Manager Protocol", 6, 100021, "Program Number", 20, "NLM", PARSE_MORE},
        {"NSM - Network Status Monitor Protocol", 6, 100024, "Program Number", 20, "NSM", PARSE_MORE},
        {"PMAP - PortMapper Protocol", 6, 100000, "Program Number", 20, "PMAP", PARSE_LAST},
    };
    QmxParseRegisterFn reg = Plugin().registration();
    ASSERT_NE(reg, nullptr);
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        ParserRegistration r;
        std::memset(&r, 0x5A, sizeof r);
        ASSERT_EQ(reg(&r), e.status);
        EXPECT_STREQ(r.name, e.name);
        EXPECT_EQ(r.level, e.level);
        EXPECT_EQ(r.keyLength, e.program != 0 ? 4u : 0u);
        uint32_t key = 0;
        std::memcpy(&key, r.key, 4);
        EXPECT_EQ(key, e.program);
        EXPECT_EQ(std::string(r.keySpace, r.keySpaceLength), e.keySpace);
        EXPECT_EQ(r.maxDetailLines, e.maxLines);
        EXPECT_EQ(r.altKeyLength, 0u);
        EXPECT_EQ(r.parseSummary, Plugin().summary(e.tag));
        EXPECT_EQ(r.parseDetails, Plugin().details(e.tag));
    }
    ParserRegistration r{};
    EXPECT_EQ(reg(&r), PARSE_REJECTED);
    EXPECT_EQ(r.name[0], '\0');
}

TEST(QpdrpcMessage, NullCallAndItsReply) {
    auto call = Frame(CallHeader(7, kNfs, 2, 1).bytes());
    Layer c = Decode("RPC", call, 42);
    ASSERT_EQ(c.summaryStatus, PARSE_OK);
    EXPECT_STREQ(c.summary.summary, "RPC: Call  Prog: 100003  Procedure: 1");
    EXPECT_EQ(c.summary.offset, 42);
    EXPECT_EQ(c.summary.headerLength, 40);
    EXPECT_EQ(c.summary.nextKeyLength, 4);
    EXPECT_EQ(KeyProgram(c.summary), kNfs);
    EXPECT_EQ(KeySpace(c.summary), "Program Number");
    ASSERT_EQ(c.detailsStatus, PARSE_OK);
    EXPECT_EQ(Texts(c.lines),
                (Lines{"Transaction Id : 7l", "Message Type : 0  (CALL)", "Rpc Version : 2",
                            "Program Number : 100003", "Program Version : 2", "Procedure Number : 1",
                            "Credentials Auth Flavour : 0 (AUTH_NULL)", "Credentials Auth Data Size : 0",
                            "Verifier Auth Flavour: 0 (AUTH_NULL)", "Verifier Auth Data Size: 0"}));
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(c.lines[i].offset, 42 + 4 * static_cast<int32_t>(i));
        EXPECT_EQ(c.lines[i].length, 4);
    }

    auto reply = Frame(AcceptedReply(7).bytes());
    Layer r = Decode("RPC", reply, 42);
    ASSERT_EQ(r.summaryStatus, PARSE_OK);
    EXPECT_STREQ(r.summary.summary, "RPC: Reply Program: 100003 Proc: 1");
    EXPECT_EQ(r.summary.headerLength, 24);
    EXPECT_EQ(KeyProgram(r.summary), kNfs);
    EXPECT_EQ(Texts(r.lines),
                (Lines{"Transaction Id: 7l", "Message Type: 1  (REPLY)", "RPC Reply Status: 0 MSG_ACCEPTED",
                            "Verifier Auth Flavour: 0 (AUTH_NULL)", "Verifier Auth Data Size: 0",
                            "Accept Status: 0  "}));
    EXPECT_EQ(r.lines.back().offset, 42 + 20);

    // The call was consumed: the same reply again has no RPC layer.
    EXPECT_EQ(Decode("RPC", reply, 42).summaryStatus, PARSE_REJECTED);
}

TEST(QpdrpcMessage, SharedXidTiesRepliesNewestFirst) {
    Decode("RPC", Frame(CallHeader(0x1010, kNfs, 2, 4).bytes()), 42);
    Decode("RPC", Frame(CallHeader(0x1010, kNfs, 2, 6).bytes()), 42);
    auto reply = Frame(AcceptedReply(0x1010).bytes());
    EXPECT_STREQ(Decode("RPC", reply, 42).summary.summary, "RPC: Reply Program: 100003 Proc: 6");
    EXPECT_STREQ(Decode("RPC", reply, 42).summary.summary, "RPC: Reply Program: 100003 Proc: 4");
    EXPECT_EQ(Decode("RPC", reply, 42).summaryStatus, PARSE_REJECTED);
}

TEST(QpdrpcMessage, NotRpcPayloadsAreRejectedAndNotRecorded) {
    uint32_t before = PendingCount();
    struct Case {
        const char *name;
        Xdr message;
    };
    Case cases[] = {
        {"call word with RPC version 3", Xdr().u32(0x2020).u32(0).u32(3).u32(kNfs).u32(2).u32(0).u32(0).u32(0)
                                             .u32(0).u32(0)},
        {"message type 2", Xdr().u32(0x2021).u32(2).u32(2).u32(kNfs).u32(2).u32(0).u32(0).u32(0).u32(0).u32(0)},
        {"shorter than a message type", Xdr().u32(0x2022).raw("ab")},
        {"call cut before its procedure", Xdr().u32(0x2023).u32(0).u32(2).u32(kNfs).u32(2)},
        {"DNS-like text", Xdr().raw("GET / HTTP/1.0\r\nHost: example\r\n\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode("RPC", Frame(c.message.bytes()), 42).summaryStatus, PARSE_REJECTED);
    }
    // An offset outside the frame is no message either.
    auto call = Frame(CallHeader(0x2024, kNfs, 2, 0).bytes());
    EXPECT_EQ(Decode("RPC", call, -4).summaryStatus, PARSE_REJECTED);
    EXPECT_EQ(Decode("RPC", call, static_cast<int32_t>(call.size()) + 8).summaryStatus, PARSE_REJECTED);
    EXPECT_EQ(PendingCount(), before);
}

TEST(QpdrpcMessage, AuthUnixCredentialShowsGidsRunTogether) {
    Xdr cred = AuthUnixBody(0x12AB, "host", 1000, 100, {0, 5, 20});
    auto frame = Frame(CallHeader(0x3030, kNfs, 2, 0, AuthUnix(cred)).bytes());
    Layer c = Decode("RPC", frame, 42);
    ASSERT_EQ(c.summaryStatus, PARSE_OK);
    EXPECT_EQ(c.summary.headerLength, 40 + static_cast<int32_t>(cred.size()));
    ASSERT_EQ(c.detailsStatus, PARSE_OK);
    ASSERT_EQ(c.lines.size(), 17u);
    std::vector<std::string> texts = Texts(c.lines);
    std::vector<std::string> authLines(texts.begin() + 8, texts.begin() + 15);
    EXPECT_EQ(authLines, (Lines{"Credentials Auth Stamp : 000012AB", "Credentials Auth Machine Name Len : 4",
                                       "Credentials Auth Machine Name : host", "Credentials Auth uid: 1000",
                                       "Credentials Auth gid: 100", "Credentials Auth gids list len: 3",
                                       "Credentials Auth gids list: 0520"}));
    EXPECT_EQ(c.lines[10].offset, 42 + 40);
    EXPECT_EQ(c.lines[10].length, 4);
    EXPECT_EQ(c.lines[14].offset, 42 + 56);
    EXPECT_EQ(c.lines[14].length, 12);
    EXPECT_EQ(c.lines[15].text, "Verifier Auth Flavour: 0 (AUTH_NULL)");
    EXPECT_EQ(c.lines[15].offset, 42 + 32 + static_cast<int32_t>(cred.size()));
    Decode("RPC", Frame(AcceptedReply(0x3030).bytes()), 42);
}

TEST(QpdrpcMessage, AuthUnixCredentialRejections) {
    struct Case {
        const char *name;
        Xdr credential;
        ParseStatus status;
        size_t lines;
    };
    Xdr unfit;  // claims 3 gids but its length word leaves room for none
    unfit.u32(1).opaque("ab").u32(0).u32(0).u32(3);
    std::vector<uint32_t> manyGids(33, 7);
    Case cases[] = {
        {"gid count that does not fit stops after 13 lines", unfit, PARSE_OK, 13},
        {"33 gids are rejected", AuthUnixBody(1, "m", 0, 0, manyGids), PARSE_REJECTED, 0},
        {"32 gids are shown", AuthUnixBody(1, "m", 0, 0, std::vector<uint32_t>(32, 7)), PARSE_OK, 17},
        {"machine name of 256 bytes is rejected", AuthUnixBody(1, std::string(256, 'n'), 0, 0, {}), PARSE_REJECTED, 0},
        {"machine name of 255 bytes is shown", AuthUnixBody(1, std::string(255, 'n'), 0, 0, {}), PARSE_OK, 17},
    };
    uint32_t xid = 0x4040;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Frame(CallHeader(xid, kNfs, 2, 0, AuthUnix(c.credential)).bytes());
        Layer layer = Decode("RPC", frame, 42);
        ASSERT_EQ(layer.summaryStatus, PARSE_OK);
        EXPECT_EQ(layer.detailsStatus, c.status);
        EXPECT_EQ(layer.lines.size(), c.lines);
        Decode("RPC", Frame(AcceptedReply(xid++).bytes()), 42);
    }
}

TEST(QpdrpcMessage, BadFlavoursAreRejectedInTheDetails) {
    Auth bad{3, Xdr().u32(0)};
    for (bool inCredential : {true, false}) {
        SCOPED_TRACE(inCredential ? "credential" : "verifier");
        uint32_t xid = inCredential ? 0x4100 : 0x4101;
        auto frame = Frame(inCredential ? CallHeader(xid, kNfs, 2, 0, bad).bytes()
                                        : CallHeader(xid, kNfs, 2, 0, {}, bad).bytes());
        Layer layer = Decode("RPC", frame, 42);
        EXPECT_EQ(layer.summaryStatus, PARSE_OK);
        EXPECT_EQ(layer.detailsStatus, PARSE_REJECTED);
        EXPECT_TRUE(layer.lines.empty());
        Decode("RPC", Frame(AcceptedReply(xid).bytes()), 42);
    }
}

TEST(QpdrpcMessage, LongLinesAreCutAt255Characters) {
    Xdr cred = AuthUnixBody(1, std::string(255, 'm'), 0, 0, std::vector<uint32_t>(32, 2000000000u));
    auto frame = Frame(CallHeader(0x4200, kNfs, 2, 0, AuthUnix(cred)).bytes());
    Layer layer = Decode("RPC", frame, 42);
    ASSERT_EQ(layer.detailsStatus, PARSE_OK);
    ASSERT_EQ(layer.lines.size(), 17u);
    EXPECT_EQ(layer.lines[10].text.size(), 255u);
    EXPECT_EQ(layer.lines[10].text.substr(0, 33), "Credentials Auth Machine Name : m");
    EXPECT_EQ(layer.lines[14].text.size(), 255u);
    EXPECT_EQ(layer.lines[14].text.substr(0, 38), "Credentials Auth gids list: 2000000000");
    EXPECT_EQ(layer.lines[14].length, 128);
    Decode("RPC", Frame(AcceptedReply(0x4200).bytes()), 42);
}

TEST(QpdrpcMessage, AuthUnixVerifierLines) {
    Xdr verf = AuthUnixBody(0xCAFE, "srv", 0, 1, {4});
    auto call = Frame(CallHeader(0x5050, kNfs, 2, 0, {}, AuthUnix(verf)).bytes());
    Layer c = Decode("RPC", call, 42);
    ASSERT_EQ(c.detailsStatus, PARSE_OK);
    std::vector<std::string> texts = Texts(c.lines);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 8, texts.end()),
                (Lines{"Verifier Auth Flavour: 1 (AUTH_UNIX)", "Verifier Auth Data Size: 28",
                            "Verifier Auth Stamp : 0000CAFE", "Verifier Auth Machine Name Len : 3",
                            "Verifier Auth Machine Name : srv", "Verifier Auth uid: 0", "Verifier Auth gid: 1",
                            "Verifier Auth gids list len: 1", "Verifier Auth gids list: 4"}));
    EXPECT_EQ(c.lines[10].offset, 42 + 40);
    EXPECT_EQ(c.lines[12].offset, 42 + 48);
    EXPECT_EQ(c.lines[12].length, 4);

    auto reply = Frame(AcceptedReply(0x5050, 0, AuthUnix(verf)).bytes());
    Layer r = Decode("RPC", reply, 42);
    ASSERT_EQ(r.summaryStatus, PARSE_OK);
    EXPECT_EQ(r.summary.headerLength, 24 + 28);
    EXPECT_EQ(Texts(r.lines),
                (Lines{"Transaction Id: 20560l", "Message Type: 1  (REPLY)", "RPC Reply Status: 0 MSG_ACCEPTED",
                            "Verifier Auth Flavour: 1 (AUTH_UNIX)", "Verifier Auth Data Size: 28",
                            "Verifier Auth Stamp : 0000CAFE", "Verifier Auth Machine Name Len : 3",
                            "Verifier Auth Machine Name : srv", "Verifier Auth uid: 0", "Verifier Auth gid: 1",
                            "Verifier Auth gids list len: 1", "Verifier Auth gids list: 4", "Accept Status: 0  "}));
    EXPECT_EQ(r.lines[5].offset, 42 + 20);
    EXPECT_EQ(r.lines.back().offset, 42 + 20 + 28);
}

struct ReplyCase {
    const char *name;
    Xdr reply;
    int32_t headerLength;
    std::vector<std::string> lines; // empty: details rejected
};

class QpdrpcReplies : public ::testing::TestWithParam<int> {};

std::vector<ReplyCase> ReplyCases() {
    Xdr verf = AuthUnixBody(1, "v", 0, 0, {});
    return {
        {"PROG_UNAVAIL", AcceptedReply(0x6000, 1), 24,
         {"Transaction Id: 24576l", "Message Type: 1  (REPLY)", "RPC Reply Status: 0 MSG_ACCEPTED",
          "Verifier Auth Flavour: 0 (AUTH_NULL)", "Verifier Auth Data Size: 0", "Accept Status: 1  PROG_UNAVAIL"}},
        {"PROG_MISMATCH with a verifier", AcceptedReply(0x6001, 2, AuthUnix(verf)).u32(2).u32(3), 32 + 24,
         {"Transaction Id: 24577l", "Message Type: 1  (REPLY)", "RPC Reply Status: 0 MSG_ACCEPTED",
          "Verifier Auth Flavour: 1 (AUTH_UNIX)", "Verifier Auth Data Size: 24", "Verifier Auth Stamp : 00000001",
          "Verifier Auth Machine Name Len : 1", "Verifier Auth Machine Name : v", "Verifier Auth uid: 0",
          "Verifier Auth gid: 0", "Verifier Auth gids list len: 0", "Verifier Auth gids list: ",
          "Accept Status: 2  ", "Program mismatch:Lowest version supported 2",
          "Program mismatch:Highest version supported 3"}},
        {"denied RPC_MISMATCH", DeniedReply(0x6002, 0).u32(2).u32(2), 24,
         {"Transaction Id: 24578l", "Message Type: 1  (REPLY)", "RPC Reply Status: 1 MSG_DENIED",
          "Reject Status: 0", "RPC MISMATCH:Lowest version supported 2", "RPC MISMATCH:Highest version supported 2"}},
        {"denied AUTH_ERROR 1", DeniedReply(0x6003, 1).u32(1), 20,
         {"Transaction Id: 24579l", "Message Type: 1  (REPLY)", "RPC Reply Status: 1 MSG_DENIED",
          "Reject Status: 1", "AUTH STAT:1 (AUTH_BADCRED)"}},
        {"denied AUTH_ERROR 0", DeniedReply(0x6004, 1).u32(0), 20,
         {"Transaction Id: 24580l", "Message Type: 1  (REPLY)", "RPC Reply Status: 1 MSG_DENIED",
          "Reject Status: 1", "AUTH STAT:0 ()"}},
        {"denied AUTH_ERROR 6 is rejected in the details", DeniedReply(0x6005, 1).u32(6), 20, {}},
        {"denied with reject status 7", DeniedReply(0x6006, 7), 16,
         {"Transaction Id: 24582l", "Message Type: 1  (REPLY)", "RPC Reply Status: 1 MSG_DENIED",
          "Reject Status: 7"}},
        {"reply status 2", Xdr().u32(0x6007).u32(1).u32(2), 12,
         {"Transaction Id: 24583l", "Message Type: 1  (REPLY)", "RPC Reply Status: 2 MSG_DENIED"}},
    };
}

TEST(QpdrpcMessage, ReplyKinds) {
    for (const ReplyCase &c : ReplyCases()) {
        SCOPED_TRACE(c.name);
        uint32_t xid = static_cast<uint32_t>(c.reply.bytes()[2] << 8 | c.reply.bytes()[3]);
        ASSERT_EQ(Decode("RPC", Frame(CallHeader(xid, kNfs, 2, 9).bytes()), 42).summaryStatus, PARSE_OK);
        Layer r = Decode("RPC", Frame(c.reply.bytes()), 42);
        ASSERT_EQ(r.summaryStatus, PARSE_OK);
        EXPECT_STREQ(r.summary.summary, "RPC: Reply Program: 100003 Proc: 9");
        EXPECT_EQ(r.summary.headerLength, c.headerLength);
        if (c.lines.empty()) {
            EXPECT_EQ(r.detailsStatus, PARSE_REJECTED);
        } else {
            EXPECT_EQ(r.detailsStatus, PARSE_OK);
        }
        EXPECT_EQ(Texts(r.lines), c.lines);
    }
}

TEST(QpdrpcMessage, CallHeaderFailureKeepsTheCallRecorded) {
    Xdr call = CallHeader(0x7000, kNfs, 2, 3);
    Xdr cut;  // credential length 64, but the frame ends after 8 of its bytes
    cut.u32(0x7000).u32(0).u32(2).u32(kNfs).u32(2).u32(3).u32(1).u32(64).u32(0).u32(0);
    uint32_t before = PendingCount();
    EXPECT_EQ(Decode("RPC", Frame(cut.bytes()), 42).summaryStatus, PARSE_REJECTED);
    EXPECT_EQ(PendingCount(), before + 1);
    // A verifier length past the frame fails the same way.
    Xdr longVerifier = Xdr().u32(0x7000).u32(0).u32(2).u32(kNfs).u32(2).u32(3).u32(0).u32(0).u32(0).u32(400);
    EXPECT_EQ(Decode("RPC", Frame(longVerifier.bytes()), 42).summaryStatus, PARSE_REJECTED);
    EXPECT_EQ(PendingCount(), before + 2);

    Layer r = Decode("RPC", Frame(AcceptedReply(0x7000).bytes()), 42);
    EXPECT_EQ(r.summaryStatus, PARSE_OK);
    EXPECT_STREQ(r.summary.summary, "RPC: Reply Program: 100003 Proc: 3");
    EXPECT_EQ(Decode("RPC", Frame(AcceptedReply(0x7000).bytes()), 42).summaryStatus, PARSE_OK);
    EXPECT_EQ(PendingCount(), before);
    (void)call;
}

TEST(QpdrpcMessage, ReplyHeaderFailureConsumesTheCall) {
    Decode("RPC", Frame(CallHeader(0x7100, kNfs, 2, 3).bytes()), 42);
    uint32_t before = PendingCount();
    Xdr cut = Xdr().u32(0x7100).u32(1).u32(0).u32(0).u32(64).u32(0);  // verifier of 64 bytes, cut
    EXPECT_EQ(Decode("RPC", Frame(cut.bytes()), 42).summaryStatus, PARSE_REJECTED);
    EXPECT_EQ(PendingCount(), before - 1);
    EXPECT_EQ(Decode("RPC", Frame(AcceptedReply(0x7100).bytes()), 42).summaryStatus, PARSE_REJECTED);
}

TEST(QpdrpcMessage, DetailsCapacityAndEmptyLayer) {
    auto frame = Frame(CallHeader(0x7200, kNfs, 2, 0).bytes());
    QmxParseSummaryFn rpcSummary = Plugin().summary("RPC");
    QmxParseDetailsFn rpcDetails = Plugin().details("RPC");
    SummaryResult s;
    ASSERT_EQ(rpcSummary(frame.data(), static_cast<int32_t>(frame.size()), 42, &s), PARSE_OK);
    DetailLine line;
    DetailLine *lines[1] = {&line};
    int32_t count = 29;
    EXPECT_EQ(rpcDetails(frame.data(), static_cast<int32_t>(frame.size()), 42, lines, &count), PARSE_NEED_LINES);
    EXPECT_EQ(count, 30);
    std::vector<DetailLine> pool(30);
    std::vector<DetailLine *> pointers;
    for (DetailLine &l : pool) pointers.push_back(&l);
    count = 30;
    EXPECT_EQ(rpcDetails(frame.data(), static_cast<int32_t>(frame.size()), static_cast<int32_t>(frame.size()),
                          pointers.data(), &count),
              PARSE_REJECTED);
    EXPECT_EQ(count, 0);
    Decode("RPC", Frame(AcceptedReply(0x7200).bytes()), 42);
}

} // namespace

namespace {

// Every prefix of a call and of a reply with AUTH_UNIX bodies: the summary
// keeps its header inside the frame, the details stay inside the frame and
// the line budget, and nothing is read past the end (AddressSanitizer).
TEST(QpdrpcMessage, SafeOnEveryPrefix) {
    Xdr cred = AuthUnixBody(9, "machine-name", 1, 2, {3, 4, 5});
    Xdr verf = AuthUnixBody(10, "verifier", 6, 7, {8});
    struct Case {
        const char *name;
        Xdr message;
        bool isCall;
    };
    Case cases[] = {
        {"call", CallHeader(0x9000, kNfs, 2, 1, AuthUnix(cred), AuthUnix(verf)).u32(1).u32(2), true},
        {"reply", AcceptedReply(0x9000, 2, AuthUnix(verf)).u32(2).u32(2), false},
        {"denied reply", DeniedReply(0x9000, 0).u32(2).u32(2), false},
    };
    QmxParseSummaryFn summary = Plugin().summary("RPC");
    QmxParseDetailsFn details = Plugin().details("RPC");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> frame = Frame(c.message.bytes());
        for (size_t length = 0; length <= frame.size(); ++length) {
            std::vector<uint8_t> prefix(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(length));
            // A reply needs its call pending.
            if (!c.isCall) Decode("RPC", Frame(CallHeader(0x9000, kNfs, 2, 1).bytes()));
            qmx::testing::SummaryCall s = qmx::testing::CallSummary(summary, prefix, kMessageAt);
            if (s.status != PARSE_OK) continue;
            EXPECT_LE(kMessageAt + s.result.headerLength, static_cast<int32_t>(length));
            qmx::testing::ExpectSafeOnEveryPrefix(nullptr, details, prefix, kMessageAt, 30);
        }
        Decode("RPC", Frame(AcceptedReply(0x9000).bytes()));
    }
}

} // namespace
