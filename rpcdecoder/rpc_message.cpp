// rpc_message.cpp - the ONC RPC message layer (RFC 1057): recognising calls
// and replies, tying a reply to its call by xid, the RPC header length, and
// the detail lines of calls and replies with their AUTH_NULL and AUTH_UNIX
// credentials and verifiers.
#include <optional>

#include "decoder_support.h"
#include "detail_writer.h"
#include "pending_calls.h"
#include "qpdrpc_entries.h"
#include "rpc_message.h"
#include "tcp_records.h"
#include "text_payload.h"

namespace qmx::rpc {

namespace {

constexpr uint32_t kRpcVersion = 2;
constexpr int32_t kRpcDetailLines = 30;
// Direction of a message too short to carry a message-type word.
constexpr int32_t kNoDirection = -1;

constexpr uint32_t kAuthUnix = 1;
constexpr uint32_t kMaxMachineName = 255;
constexpr uint32_t kMaxGids = 32;

constexpr uint32_t kMsgAccepted = 0;
constexpr uint32_t kMsgDenied = 1;
constexpr uint32_t kProgUnavail = 1;
constexpr uint32_t kProgMismatch = 2;
constexpr uint32_t kRpcMismatch = 0;
constexpr uint32_t kAuthError = 1;

const char *const kAuthFlavourNames[] = {"AUTH_NULL", "AUTH_UNIX"};
const char *const kAuthStatNames[] = {"", "AUTH_BADCRED", "AUTH_REJECTEDCRED", "AUTH_BADVERF",
                                      "AUTH_REJECTEDVERF", "AUTH_TOOWEAK"};
constexpr uint32_t kMaxAuthStat = 5;

CurrentRpcMessage gCurrent{kNoDirection, false, 0, 0, 0};

const char *MessageTypeText(uint32_t type) { return DirectionText(static_cast<int32_t>(type)); }
const char *ReplyStatusText(uint32_t status) { return status == kMsgAccepted ? "MSG_ACCEPTED" : "MSG_DENIED"; }

// ---- Summary ----------------------------------------------------------------

// Header length of a call: fails when the credential or the verifier runs
// past the frame.
std::optional<int64_t> CallHeaderLength(const XdrReader &x, int64_t o) {
    auto credLength = x.word(o + 28);
    if (!credLength || o + *credLength + 36 > x.length()) return std::nullopt;
    auto verfLength = x.word(o + 36 + *credLength);
    if (!verfLength) return std::nullopt;
    int64_t header = 40 + int64_t{*credLength} + *verfLength;
    if (o + header > x.length()) return std::nullopt;
    return header;
}

// Header length of a reply: fails when the fields that decide it, or the
// header itself, run past the frame.
std::optional<int64_t> ReplyHeaderLength(const XdrReader &x, int64_t o) {
    auto status = x.word(o + 8);
    if (!status) return std::nullopt;
    int64_t header = 12;
    if (*status == kMsgAccepted) {
        auto verfLength = x.word(o + 16);
        if (!verfLength || o + *verfLength + 20 > x.length()) return std::nullopt;
        auto acceptStatus = x.word(o + 20 + *verfLength);
        if (!acceptStatus) return std::nullopt;
        header = (*acceptStatus == kProgMismatch ? 32 : 24) + int64_t{*verfLength};
    } else if (*status == kMsgDenied) {
        auto rejectStatus = x.word(o + 12);
        if (!rejectStatus) return std::nullopt;
        header = *rejectStatus == kRpcMismatch ? 24 : *rejectStatus == kAuthError ? 20 : 16;
    }
    if (o + header > x.length()) return std::nullopt;
    return header;
}

ParseStatus CallSummary(const XdrReader &x, int64_t o, SummaryResult *result) {
    auto rpcVersion = x.word(o + 8);
    auto program = x.word(o + 12);
    auto version = x.word(o + 16);
    auto procedure = x.word(o + 20);
    if (!rpcVersion || *rpcVersion != kRpcVersion) return PARSE_REJECTED;
    // A call too short to name its procedure is not recorded.
    if (!program || !version || !procedure) return PARSE_REJECTED;

    SetNextKey(result, {reinterpret_cast<const uint8_t *>(&*program), 4}, QMX_KEYSPACE_PROGRAM);
    SetSummary(result, "RPC: Call  Prog: %u  Procedure: %u", *program, *procedure);
    auto xid = x.word(o);
    PendingCall call{*xid, *program, *version, static_cast<int32_t>(*procedure)};
    ThePendingCalls().Record(call);

    auto header = CallHeaderLength(x, o);
    if (!header) return PARSE_REJECTED; // the call stays recorded
    result->headerLength = static_cast<int32_t>(*header);
    gCurrent.known = true;
    gCurrent.program = call.program;
    gCurrent.version = call.version;
    gCurrent.procedure = call.procedure;
    return PARSE_OK;
}

ParseStatus ReplySummary(const XdrReader &x, int64_t o, SummaryResult *result) {
    auto xid = x.word(o);
    auto call = ThePendingCalls().Take(*xid);
    if (!call) return PARSE_REJECTED;
    SetNextKey(result, {reinterpret_cast<const uint8_t *>(&call->program), 4}, QMX_KEYSPACE_PROGRAM);

    auto header = ReplyHeaderLength(x, o);
    if (!header) return PARSE_REJECTED; // the call is consumed all the same
    result->headerLength = static_cast<int32_t>(*header);
    SetSummary(result, "RPC: Reply Program: %u Proc: %u", call->program,
               static_cast<uint32_t>(call->procedure));
    gCurrent.known = true;
    gCurrent.program = call->program;
    gCurrent.version = call->version;
    gCurrent.procedure = call->procedure;
    return PARSE_OK;
}

// ---- Details ----------------------------------------------------------------

// The labels of one AUTH_UNIX body: a call's credential, a call's verifier or
// a reply's verifier (whose name length prints with "%d").
struct AuthUnixLabels {
    const char *stamp;
    const char *nameLength;
    const char *name;
    const char *uid;
    const char *gid;
    const char *gidCount;
    const char *gidList; // a plain prefix, the gids follow it
};

constexpr AuthUnixLabels kCredentialLabels = {
    "Credentials Auth Stamp : %08X",   "Credentials Auth Machine Name Len : %u",
    "Credentials Auth Machine Name : %s", "Credentials Auth uid: %u",
    "Credentials Auth gid: %u",        "Credentials Auth gids list len: %u",
    "Credentials Auth gids list: "};
constexpr AuthUnixLabels kCallVerifierLabels = {
    "Verifier Auth Stamp : %08X",   "Verifier Auth Machine Name Len : %u",
    "Verifier Auth Machine Name : %s", "Verifier Auth uid: %u",
    "Verifier Auth gid: %u",        "Verifier Auth gids list len: %u",
    "Verifier Auth gids list: "};
constexpr AuthUnixLabels kReplyVerifierLabels = {
    "Verifier Auth Stamp : %08X",   "Verifier Auth Machine Name Len : %d",
    "Verifier Auth Machine Name : %s", "Verifier Auth uid: %u",
    "Verifier Auth gid: %u",        "Verifier Auth gids list len: %u",
    "Verifier Auth gids list: "};

// The gid list line: the prefix, then each gid in decimal with no separator,
// cut at what a line holds.
void GidListLine(DetailWriter &w, int64_t at, uint32_t count, const char *prefix) {
    char text[QMX_TEXT_SIZE];
    TextBuilder line(text);
    line.append(prefix);
    for (uint32_t i = 0; i < count; ++i) line.appendf("%d", static_cast<int32_t>(w.word(at + 4 * int64_t{i})));
    w.add(at, 4 * int64_t{count}, "%s", text);
}

// The lines of an AUTH_UNIX body at frame offset b. For a credential,
// bodyLength is its length word: a gid count that does not fit in it ends
// the details there with the lines so far.
void AuthUnixLines(DetailWriter &w, int64_t b, const AuthUnixLabels &labels,
                   std::optional<uint32_t> bodyLength) {
    w.add(b, 4, labels.stamp, w.word(b));
    XdrOpaque name = w.opaque(b + 4);
    if (name.length > kMaxMachineName) return w.reject();
    w.add(b + 4, 4, labels.nameLength, name.length);
    int64_t p = name.padded();
    w.add(b + 8, p, labels.name, LineText(name.text).c_str());
    w.add(b + 8 + p, 4, labels.uid, w.word(b + 8 + p));
    w.add(b + 12 + p, 4, labels.gid, w.word(b + 12 + p));
    uint32_t gids = w.word(b + 16 + p);
    if (bodyLength && 4 * int64_t{gids} > int64_t{*bodyLength} - p - 20) return w.stop();
    if (gids > kMaxGids) return w.reject();
    w.add(b + 16 + p, 4, labels.gidCount, gids);
    GidListLine(w, b + 20 + p, gids, labels.gidList);
}

// Flavour and size lines of a verifier whose flavour word is at v; then its
// AUTH_UNIX body. Returns the verifier's length word.
uint32_t VerifierLines(DetailWriter &w, int64_t v, const AuthUnixLabels &labels) {
    uint32_t flavour = w.word(v);
    if (flavour > kAuthUnix) {
        w.reject();
        return 0;
    }
    w.add(v, 4, "Verifier Auth Flavour: %u (%s)", flavour, kAuthFlavourNames[flavour]);
    uint32_t length = w.word(v + 4);
    w.add(v + 4, 4, "Verifier Auth Data Size: %u", length);
    if (v + 8 + int64_t{length} > w.frameLength()) {
        w.reject();
        return 0;
    }
    if (flavour == kAuthUnix) AuthUnixLines(w, v + 8, labels, std::nullopt);
    return length;
}

void CallLines(DetailWriter &w, int64_t o) {
    w.add(o, 4, "Transaction Id : %ul", w.word(o));
    uint32_t type = w.word(o + 4);
    w.add(o + 4, 4, "Message Type : %u  (%s)", type, MessageTypeText(type));
    w.add(o + 8, 4, "Rpc Version : %u", w.word(o + 8));
    w.add(o + 12, 4, "Program Number : %u", w.word(o + 12));
    w.add(o + 16, 4, "Program Version : %u", w.word(o + 16));
    w.add(o + 20, 4, "Procedure Number : %u", w.word(o + 20));
    uint32_t flavour = w.word(o + 24);
    if (flavour > kAuthUnix) return w.reject();
    w.add(o + 24, 4, "Credentials Auth Flavour : %u (%s)", flavour, kAuthFlavourNames[flavour]);
    uint32_t credLength = w.word(o + 28);
    w.add(o + 28, 4, "Credentials Auth Data Size : %u", credLength);
    if (o + int64_t{credLength} + 32 > w.frameLength()) return w.reject();
    if (flavour == kAuthUnix) AuthUnixLines(w, o + 32, kCredentialLabels, credLength);
    VerifierLines(w, o + 32 + credLength, kCallVerifierLabels);
}

void ReplyLines(DetailWriter &w, int64_t o) {
    w.add(o, 4, "Transaction Id: %ul", w.word(o));
    uint32_t type = w.word(o + 4);
    w.add(o + 4, 4, "Message Type: %u  (%s)", type, MessageTypeText(type));
    uint32_t status = w.word(o + 8);
    w.add(o + 8, 4, "RPC Reply Status: %u %s", status, ReplyStatusText(status));
    if (status == kMsgAccepted) {
        uint32_t verfLength = VerifierLines(w, o + 12, kReplyVerifierLabels);
        int64_t a = o + 20 + verfLength;
        uint32_t accept = w.word(a);
        w.add(a, 4, "Accept Status: %u  %s", accept, accept == kProgUnavail ? "PROG_UNAVAIL" : "");
        if (accept == kProgMismatch) {
            w.add(a + 4, 4, "Program mismatch:Lowest version supported %u", w.word(a + 4));
            w.add(a + 8, 4, "Program mismatch:Highest version supported %u", w.word(a + 8));
        }
    } else if (status == kMsgDenied) {
        uint32_t reject = w.word(o + 12);
        w.add(o + 12, 4, "Reject Status: %u", reject);
        if (reject == kRpcMismatch) {
            w.add(o + 16, 4, "RPC MISMATCH:Lowest version supported %u", w.word(o + 16));
            w.add(o + 20, 4, "RPC MISMATCH:Highest version supported %u", w.word(o + 20));
        } else if (reject == kAuthError) {
            uint32_t authStat = w.word(o + 16);
            if (authStat > kMaxAuthStat) return w.reject();
            w.add(o + 16, 4, "AUTH STAT:%u (%s)", authStat, kAuthStatNames[authStat]);
        }
    }
}

} // namespace

const CurrentRpcMessage &CurrentMessage() { return gCurrent; }

} // namespace qmx::rpc

using namespace qmx::rpc;

namespace qmx::rpc {
namespace {

ParseStatus MessageSummary(const XdrReader &x, int64_t o, SummaryResult *result) {
    auto type = o >= 0 ? x.word(o + 4) : std::nullopt;
    gCurrent.direction = type ? static_cast<int32_t>(*type) : kNoDirection;
    if (!type) return PARSE_REJECTED;
    if (*type == static_cast<uint32_t>(kDirectionCall)) return CallSummary(x, o, result);
    if (*type == static_cast<uint32_t>(kDirectionReply)) return ReplySummary(x, o, result);
    return PARSE_REJECTED;
}

uint16_t PortOf(const uint8_t *key) { return static_cast<uint16_t>(key[0] << 8 | key[1]); }

// A segment of RPC over TCP: the tail of a record begun in an earlier
// segment, or a record mark and the message behind it.
ParseStatus TcpSummary(const XdrReader &x, int32_t offset, uint16_t service, uint16_t other,
                       SummaryResult *result) {
    const int64_t left = x.length() - int64_t{offset};
    if (offset < 0 || left <= 0) return PARSE_REJECTED;
    if (uint32_t continued = TheContinuations().Take(service, other, static_cast<uint32_t>(left))) {
        BeginSummary(result, offset);
        gCurrent.overTcp = true;
        gCurrent.continued = continued;
        result->headerLength = static_cast<int32_t>(continued);
        if (continued < left) HandOnToNextRecord(result);
        SetSummary(result, "RPC: Record continued  %u bytes", continued);
        return PARSE_OK;
    }
    auto mark = x.word(offset);
    if (!mark) return PARSE_REJECTED;
    BeginSummary(result, offset);
    ParseStatus status = MessageSummary(x, int64_t{offset} + kRecordMarkLength, result);
    if (status != PARSE_OK) return status;
    result->offset = offset;
    result->headerLength += kRecordMarkLength;
    gCurrent.overTcp = true;
    gCurrent.recordMark = *mark;
    gCurrent.recordEnd = int64_t{offset} + kRecordMarkLength + (*mark & ~kLastFragmentBit);
    if (gCurrent.recordEnd > x.length())
        TheContinuations().Expect(service, other, static_cast<uint32_t>(gCurrent.recordEnd - x.length()));
    return PARSE_OK;
}

} // namespace
} // namespace qmx::rpc

// Over TCP (the host prepares a keyless decoder's result with the keys of
// the layer below) each message stands behind its record mark.
QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryRPC(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                             SummaryResult *result) {
    XdrReader x(frame, frameLength);
    const bool overTcp = CameOverTcp(*result);
    const uint16_t service = PortOf(result->nextKey);
    const uint16_t other = PortOf(result->nextAltKey);
    gCurrent = CurrentRpcMessage{kNoDirection, false, 0, 0, 0};
    if (overTcp) return TcpSummary(x, offset, service, other, result);
    if (offset < 0 || !x.word(int64_t{offset} + 4)) {
        gCurrent.direction = kNoDirection;
        return PARSE_REJECTED;
    }
    qmx::BeginSummary(result, offset);
    return MessageSummary(x, offset, result);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsRPC(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                             DetailLine **lines, int32_t *count) {
    if (qmx::CheckDetailCapacity(count, kRpcDetailLines) != PARSE_OK) return PARSE_NEED_LINES;
    if (offset == frameLength) {
        *count = 0;
        return PARSE_REJECTED;
    }
    DetailWriter w(frame, frameLength, lines, kRpcDetailLines, ShortFrame::Reject);
    int64_t o = offset;
    if (gCurrent.overTcp) {
        if (gCurrent.continued != 0) {
            w.add(o, gCurrent.continued, "Record continued from an earlier segment: %u bytes", gCurrent.continued);
            return w.finish(count);
        }
        const uint32_t mark = gCurrent.recordMark;
        w.add(o, kRecordMarkLength, "Record Mark : %08Xh  last fragment: %u  length: %u", mark, mark >> 31,
              mark & ~kLastFragmentBit);
        if (gCurrent.recordEnd > frameLength)
            w.add(o, frameLength - o, "Record continues in the next segment: %lld of %u bytes here",
                  static_cast<long long>(frameLength - o - kRecordMarkLength), mark & ~kLastFragmentBit);
        o += kRecordMarkLength;
    }
    if (gCurrent.direction == kDirectionCall) CallLines(w, o);
    else if (gCurrent.direction == kDirectionReply) ReplyLines(w, o);
    else {
        *count = 0;
        return PARSE_NOT_VARIANT;
    }
    return w.finish(count);
}

QMX_PLUGIN_EXPORT uint32_t QmxRpcPendingCount(void) { return static_cast<uint32_t>(ThePendingCalls().size()); }
