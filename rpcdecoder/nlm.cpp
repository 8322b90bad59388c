// nlm.cpp - the network lock manager decoder (program 100021, version 3):
// the lock, cancel, test, unlock, share and free-all arguments and the
// results of the lock manager's calls and replies.
//
// Many members share one wire layout and differ only in their labels, which
// are irregular. Each layout is built once from a table of labels written
// out in full, so the XDR walk of a layout is written once.
#include "program_layer.h"
#include "qpdrpc_entries.h"

namespace qmx::rpc {

namespace {

const char *const kProcedureNames[] = {
    "NLM_NULL",        "NLM_TEST",       "NLM_LOCK",        "NLM_CANCEL",     "NLM_UNLOCK",      "NLM_GRANTED",
    "NLM_TEST_MSG",    "NLM_LOCK_MSG",   "NLM_CANCEL_MSG",  "NLM_UNLOCK_MSG", "NLM_GRANTED_MSG", "NLM_TEST_RES",
    "NLM_LOCK_RES",    "NLM_CANCEL_RES", "NLM_UNLOCK_RES",  "NLM_GRANTED_RES", "",               "",
    "",                "",               "NLM_SHARE",       "NLM_UNSHARE",    "NLM_NM_LOCK",     "NLM_FREE_ALL"};

constexpr ValueName kLockStatus[] = {{0, "LCK_GRANTED"},
                                     {1, "LCK_DENIED"},
                                     {2, "LCK_DENIED_NOLOCKS"},
                                     {3, "LCK_BLOCKED"},
                                     {4, "LCK_DENIED_GRACE_PERIOD"}};
// An UNSHARE reply accepts only a granted status.
constexpr ValueName kUnshareStatus[] = {{0, "LCK_GRANTED"}};
constexpr ValueName kShareMode[] = {{0, "fsm_DN"}, {1, "fsm_DR"}, {2, "fsm_DW"}, {3, "fsm_DRW"}};
constexpr ValueName kShareAccess[] = {{0, "fsa_NONE"}, {1, "fsa_R"}, {2, "fsa_W"}, {3, "fsa_RW"}};
constexpr uint32_t kLockDenied = 1;

// ---- Layouts ----------------------------------------------------------------

// The lock-argument members: cookie, [block], [exclusive], alock, [reclaim,
// state]. An argument whose label is null is not part of the member; the
// alock's uppid is always on the wire and gets no line when its label is null.
struct LockArgsLabels {
    const char *cookie;
    const char *block;
    const char *exclusive;
    const char *callerName;
    const char *fh;
    const char *oh;
    const char *uppid;
    const char *offset;
    const char *length;
    const char *reclaim;
    const char *state;
};

constexpr RowList<11> LockArgs(const LockArgsLabels &l) {
    RowList<11> rows;
    rows.push(row::PaddedSize(l.cookie));
    if (l.block) rows.push(row::Bool(l.block));
    if (l.exclusive) rows.push(row::Bool(l.exclusive));
    rows.push(row::Text(l.callerName));
    rows.push(row::PaddedSize(l.fh));
    rows.push(row::PaddedSize(l.oh));
    rows.push(l.uppid ? row::Signed(l.uppid) : row::SkipWord());
    rows.push(row::Signed(l.offset));
    rows.push(row::Signed(l.length));
    if (l.reclaim) rows.push(row::Bool(l.reclaim));
    if (l.state) rows.push(row::Signed(l.state));
    return rows;
}

// A test result: cookie, stat, and the holder when the stat is LCK_DENIED.
struct TestResultLabels {
    const char *cookie;
    const char *stat;
    const char *exclusive;
    const char *uppid;
    const char *oh;
    const char *offset;
    const char *length;
};

constexpr RowList<8> TestResult(const TestResultLabels &l) {
    RowList<8> rows;
    rows.push(row::PaddedSize(l.cookie));
    rows.push(row::Signed(l.stat));
    rows.push(row::ContinueIf(kLockDenied));
    rows.push(row::Bool(l.exclusive));
    rows.push(row::Signed(l.uppid));
    rows.push(row::PaddedSize(l.oh));
    rows.push(row::Signed(l.offset));
    rows.push(row::Signed(l.length));
    return rows;
}

// A lock result: cookie and a named lock status.
constexpr RowList<2> LockResult(const char *cookie, const char *stat) {
    RowList<2> rows;
    rows.push(row::PaddedSize(cookie));
    rows.push(row::Named(stat, kLockStatus));
    return rows;
}

// Share arguments: cookie, share (caller_name, fh, oh, mode, access), reclaim.
struct ShareArgsLabels {
    const char *cookie;
    const char *callerName;
    const char *fh;
    const char *oh;
    const char *mode;
    const char *access;
    const char *reclaim;
};

constexpr RowList<7> ShareArgs(const ShareArgsLabels &l) {
    RowList<7> rows;
    rows.push(row::PaddedSize(l.cookie));
    rows.push(row::Text(l.callerName));
    rows.push(row::PaddedSize(l.fh));
    rows.push(row::PaddedSize(l.oh));
    rows.push(row::Named(l.mode, kShareMode));
    rows.push(row::Named(l.access, kShareAccess));
    rows.push(row::Bool(l.reclaim));
    return rows;
}

// A share result: cookie, named status, sequence; SHARE and UNSHARE replies
// use the same texts.
constexpr RowList<3> ShareResult(std::span<const ValueName> statusNames) {
    RowList<3> rows;
    rows.push(row::PaddedSize("NLM_SHARE Reply Cookie size %d bytes"));
    rows.push(row::Named("NLM_SHARE Reply:stat: %d (%s)", statusNames));
    rows.push(row::Signed("NLM_SHARE Reply:sequence: %d"));
    return rows;
}

// ---- Calls ------------------------------------------------------------------

constexpr XdrRow kNullCall[] = {row::Heading("NLM Procedure 0 Call")};

constexpr auto kTestCall = LockArgs({
    "NLM_TEST Cookie %d bytes", nullptr, "NLM_TEST Exclusive Access: %s", "NLM_TEST:alock:caller_name %s",
    "NLM_TEST:alock:fh %d bytes", "NLM_TEST:alock:oh %d bytes", "NLM_TEST:alock:uppid: %d",
    "NLM_TEST:alock:File offset: %d", "NLM_TEST:alock:size of record: %d", nullptr, nullptr});
constexpr auto kLockCall = LockArgs({
    "NLM_LOCK Cookie size %d bytes", "NLM_LOCK Block: %s", "NLM_LOCK Exclusive: %s",
    "NLM_LOCK:alock:caller_name %s", "NLM_LOCK:alock:fh %d bytes", "NLM_LOCK:alock:oh %d bytes",
    "NLM_LOCK:alock:uppid: %d", "NLM_LOCK:alock:File offset: %d", "NLM_LOCK:alock:size of record: %d",
    "NLM_LOCK:Reclaim: %s", "NLM_LOCK:state: %d"});
constexpr auto kCancelCall = LockArgs({
    "NLM_CANCEL Cookie size %d bytes", "NLM_CANCEL Block: %s", "NLM_CANCEL Exclusive: %s",
    "NLM_CANCEL:alock:caller_name %s", "NLM_CANCEL:alock:fh %d bytes", "NLM_CANCEL:alock:oh %d bytes",
    "NLM_CANCEL:alock:uppid: %d", "NLM_CANCEL:alock:File offset: %d", "NLM_CANCEL:alock:size of record: %d",
    nullptr, nullptr});
constexpr auto kUnlockCall = LockArgs({
    "NLM_UNLOCK Cookie size %d bytes", nullptr, nullptr, "NLM_UNLOCK:alock:caller_name %s",
    "NLM_UNLOCK:alock:fh %d bytes", "NLM_UNLOCK:alock:oh %d bytes", nullptr, "NLM_UNLOCK:alock:File offset: %d",
    "NLM_UNLOCK:alock:size of record: %d", nullptr, nullptr});
constexpr auto kGrantedCall = LockArgs({
    "NLM_GRANTED Cookie %d bytes", nullptr, "NLM_GRANTED Exclusive Access: %s",
    "NLM_GRANTED:alock:caller_name %s", "NLM_GRANTED:alock:fh %d bytes", "NLM_GRANTED:alock:oh %d bytes",
    "NLM_GRANTED:alock:uppid: %d", "NLM_GRANTED:alock:File offset: %d", "NLM_GRANTED:alock:size of record: %d",
    nullptr, nullptr});
constexpr auto kTestMsgCall = LockArgs({
    "NLM_TEST_MSG Cookie %d bytes", nullptr, "NLM_TEST_MSG Exclusive Access: %s",
    "NLM_TEST_MSG:alock:caller_name %s", "NLM_TEST_MSG:alock:fh %d bytes", "NLM_TEST_MSG:alock:oh %d bytes",
    "NLM_TEST_MSG:alock:uppid: %d", "NLM_TEST_MSG:alock:File offset: %d",
    "NLM_TEST_MSG:alock:size of record: %d", nullptr, nullptr});
constexpr auto kLockMsgCall = LockArgs({
    "NLM_LOCK_MSG Cookie size %d bytes", "NLM_LOCK_MSG Block: %s", "NLM_LOCK_MSG Exclusive: %s",
    "NLM_LOCK_MSG:alock:caller_name %s", "NLM_LOCK_MSG:alock:fh %d bytes", "NLM_LOCK_MSG:alock:oh %d bytes",
    "NLM_LOCK_MSG:alock:uppid: %d", "NLM_LOCK_MSG:alock:File offset: %d",
    "NLM_LOCK_MSG:alock:size of record: %d", "NLM_LOCK_MSG:Reclaim: %s", "NLM_LOCK_MSG:state: %d"});
constexpr auto kCancelMsgCall = LockArgs({
    "NLM_CANCEL_MSG Cookie size %d bytes", "NLM_CANCEL_MSG Block: %s", "NLM_CANCEL_MSG Exclusive: %s",
    "NLM_CANCEL_MSG:alock:caller_name %s", "NLM_CANCEL_MSG:alock:fh %d bytes", "NLM_CANCEL_MSG:alock:oh %d bytes",
    "NLM_CANCEL_MSG:alock:uppid: %d", "NLM_CANCEL_MSG:alock:File offset: %d",
    "NLM_CANCEL_MSG:alock:size of record: %d", nullptr, nullptr});
constexpr auto kUnlockMsgCall = LockArgs({
    "NLM_UNLOCK_MSG Cookie size %d bytes", nullptr, nullptr, "NLM_UNLOCK_MSG:alock:caller_name %s",
    "NLM_UNLOCK_MSG:alock:fh %d bytes", "NLM_UNLOCK_MSG:alock:oh %d bytes", nullptr,
    "NLM_UNLOCK_MSG:alock:File offset: %d", "NLM_UNLOCK_MSG:alock:size of record: %d", nullptr, nullptr});
constexpr auto kGrantedMsgCall = LockArgs({
    "NLM_GRANTED_MSG Cookie %d bytes", nullptr, "NLM_GRANTED_MSG Exclusive Access: %s",
    "NLM_GRANTED_MSG:alock:caller_name %s", "NLM_GRANTED_MSG:alock:fh %d bytes",
    "NLM_GRANTED_MSG:alock:oh %d bytes", "NLM_GRANTED_MSG:alock:uppid: %d",
    "NLM_GRANTED_MSG:alock:File offset: %d", "NLM_GRANTED_MSG:alock:size of record: %d", nullptr, nullptr});
constexpr auto kTestResCall = TestResult({
    "NLM_TEST_RES Cookie size %d bytes", "NLM_TEST_RES stat: %d", "NLM_TEST_RES:holder:exclusive: %s",
    "NLM_TEST_RES:holder:uppid: %d", "NLM_TEST_RES:holder:oh: %d bytes", "NLM_TEST_RES:holder:offset %d",
    "NLM_TEST_RES:holder:len %d"});
constexpr auto kLockResCall = LockResult("NLM_LOCK_RES Cookie size %d bytes", "NLM_LOCK_RES stat: %d (%s)");
constexpr auto kCancelResCall = LockResult("NLM_CANCEL_RES Cookie size %d bytes", "NLM_CANCEL_RES stat: %d (%s)");
constexpr auto kUnlockResCall = LockResult("NLM_UNLOCK_RES Cookie size %d bytes", "NLM_UNLOCK_RES stat: %d (%s)");
constexpr auto kGrantedResCall =
    LockResult("NLM_GRANTED_RES Cookie size %d bytes", "NLM_GRANTED_RES stat: %d (%s)");
constexpr auto kShareCall = ShareArgs({
    "NLM_SHARE Cookie size %d bytes", "NLM_SHARE:share:caller_name %s", "NLM_SHARE:share:fh %d bytes",
    "NLM_SHARE:share:oh %d bytes", "NLM_SHARE:share:sharing mode %d (%s)", "NLM_SHARE:share:access mode %d (%s)",
    "NLM_SHARE:reclaim %s"});
constexpr auto kUnshareCall = ShareArgs({
    "NLM_UNSHARE Cookie size %d bytes", "NLM_UNSHARE:share:caller_name %s", "NLM_UNSHARE:share:fh %d bytes",
    "NLM_UNSHARE:share:oh %d bytes", "NLM_UNSHARE:share:sharing mode %d (%s)",
    "NLM_UNSHARE:share:access mode %d (%s)", "NLM_UNSHARE:reclaim %s"});
constexpr auto kNmLockCall = LockArgs({
    "NLM_NMLOCK Cookie size %d bytes", "NLM_NMLOCK Block: %s", "NLM_NMLOCK Exclusive: %s",
    "NLM_NMLOCK:alock:caller_name %s", "NLM_NMLOCK:alock:fh %d bytes", "NLM_NMLOCK:alock:oh %d bytes",
    "NLM_NMLOCK:alock:uppid: %d", "NLM_NMLOCK:alock:File offset: %d", "NLM_NMLOCK:alock:size of record: %d",
    "NLM_NMLOCK:Reclaim: %s", "NLM_NMLOCK:state: %d"});
constexpr XdrRow kFreeAllCall[] = {row::Text("NLM_FREE_ALL: name: %s"), row::Signed("NLM_FREE_ALL: state %d")};

// ---- Replies ----------------------------------------------------------------

constexpr XdrRow kNullReply[] = {row::Heading("NLM Procedure 0 Reply")};
constexpr auto kTestReply = TestResult({
    "NLM_TEST Cookie size %d bytes", "NLM_TEST_RES stat: %d", "NLM_TEST:holder:exclusive: %s",
    "NLM_TEST:holder:uppid: %d", "NLM_TEST:holder:oh: %d bytes", "NLM_TEST:holder:offset %d",
    "NLM_TEST:holder:len %d"});
constexpr auto kLockReply = LockResult("NLM_LOCK Cookie size %d bytes", "NLM_LOCK stat: %d (%s)");
constexpr auto kCancelReply = LockResult("NLM_CANCEL Cookie size %d bytes", "NLM_CANCEL stat: %d (%s)");
constexpr auto kUnlockReply = LockResult("NLM_UNLOCK Cookie size %d bytes", "NLM_UNLOCK stat: %d (%s)");
constexpr auto kGrantedReply = LockResult("NLM_GRANTED Cookie size %d bytes", "NLM_GRANTED stat: %d (%s)");
constexpr XdrRow kTestMsgReply[] = {row::Heading("NLM_TEST_MSG 6 Reply")};
constexpr XdrRow kLockMsgReply[] = {row::Heading("NLM_LOCK_MSG 7 Reply")};
constexpr XdrRow kCancelMsgReply[] = {row::Heading("NLM_CANCEL_MSG 8 Reply")};
constexpr XdrRow kUnlockMsgReply[] = {row::Heading("NLM_UNLOCK_MSG 9 Reply")};
constexpr XdrRow kGrantedMsgReply[] = {row::Heading("NLM_GRANTED_MSG 10 Reply")};
constexpr XdrRow kTestResReply[] = {row::Heading("NLM_TEST_RES 11 Reply")};
constexpr XdrRow kLockResReply[] = {row::Heading("NLM_LOCK_RES 12 Reply")};
constexpr XdrRow kCancelResReply[] = {row::Heading("NLM_CANCEL_RES 13 Reply")};
constexpr XdrRow kUnlockResReply[] = {row::Heading("NLM_UNLOCK_RES 14 Reply")};
constexpr XdrRow kGrantedResReply[] = {row::Heading("NLM_GRANTED_RES 15 Reply")};
constexpr auto kShareReply = ShareResult(kLockStatus);
constexpr auto kUnshareReply = ShareResult(kUnshareStatus);
constexpr auto kNmLockReply = LockResult("NLM_NMLOCK Cookie size %d bytes", "NLM_NMLOCK stat: %d (%s)");
constexpr XdrRow kFreeAllReply[] = {row::Heading("NLM_FREE_ALL 23 Reply")};

constexpr ProcedureRows kProcedures[] = {
    {kNullCall, kNullReply},                         // 0 NULL
    {kTestCall.span(), kTestReply.span()},           // 1 TEST
    {kLockCall.span(), kLockReply.span()},           // 2 LOCK
    {kCancelCall.span(), kCancelReply.span()},       // 3 CANCEL
    {kUnlockCall.span(), kUnlockReply.span()},       // 4 UNLOCK
    {kGrantedCall.span(), kGrantedReply.span()},     // 5 GRANTED
    {kTestMsgCall.span(), kTestMsgReply},            // 6 TEST_MSG
    {kLockMsgCall.span(), kLockMsgReply},            // 7 LOCK_MSG
    {kCancelMsgCall.span(), kCancelMsgReply},        // 8 CANCEL_MSG
    {kUnlockMsgCall.span(), kUnlockMsgReply},        // 9 UNLOCK_MSG
    {kGrantedMsgCall.span(), kGrantedMsgReply},      // 10 GRANTED_MSG
    {kTestResCall.span(), kTestResReply},            // 11 TEST_RES
    {kLockResCall.span(), kLockResReply},            // 12 LOCK_RES
    {kCancelResCall.span(), kCancelResReply},        // 13 CANCEL_RES
    {kUnlockResCall.span(), kUnlockResReply},        // 14 UNLOCK_RES
    {kGrantedResCall.span(), kGrantedResReply},      // 15 GRANTED_RES
    {},                                              // 16
    {},                                              // 17
    {},                                              // 18
    {},                                              // 19
    {kShareCall.span(), kShareReply.span()},         // 20 SHARE
    {kUnshareCall.span(), kUnshareReply.span()},     // 21 UNSHARE
    {kNmLockCall.span(), kNmLockReply.span()},       // 22 NM_LOCK
    {kFreeAllCall, kFreeAllReply},                   // 23 FREE_ALL
};
static_assert(std::size(kProcedures) == std::size(kProcedureNames));

constexpr ProgramDecoder kNlm = {"NLM Protocol Proc: %u  %s  %s", kProcedureNames, 20, 3u, std::nullopt,
                                 kProcedures};

} // namespace

} // namespace qmx::rpc

QPDRPC_PROGRAM_ENTRIES(NLM, qmx::rpc::kNlm)
