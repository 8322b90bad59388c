// rpc_message.h - the RPC version 2 message headers (RFC 1057 section 8):
// the call header a client writes and a service reads, and the reply header
// a service writes and a client reads.
#pragma once

#include <cstdint>

#include "kvrpc.h"

namespace kvrpc::detail {

inline constexpr uint32_t kRpcVersion = 2;
inline constexpr uint32_t kMaxAuthBytes = 400;

enum : uint32_t { kMsgCall = 0, kMsgReply = 1 };
enum : uint32_t { kMsgAccepted = 0, kMsgDenied = 1 };
enum AcceptStat : uint32_t {
    kSuccess = 0,
    kProgUnavail = 1,
    kProgMismatch = 2,
    kProcUnavail = 3,
    kGarbageArgs = 4,
    kSystemErr = 5
};
enum : uint32_t { kRpcMismatch = 0, kAuthError = 1 };
enum : uint32_t { kAuthBadCred = 1 };

// Writes a call header with null credentials and verifier.
bool EncodeCallHeader(XDR *xdrs, uint32_t xid, uint32_t prog, uint32_t vers, uint32_t proc);

struct CallHeader {
    uint32_t xid = 0;
    uint32_t prog = 0;
    uint32_t vers = 0;
    uint32_t proc = 0;
    opaque_auth cred{};
};

enum class CallCheck {
    Ok,            // a call for this runtime: the arguments follow
    Ignore,        // not a call, or cut short: no answer can be given
    RpcMismatch,   // another RPC version: answer with the versions served
    BadCredential, // credential or verifier longer than allowed
};
// Reads a call header from a decoding memory stream.
CallCheck DecodeCallHeader(XDR *xdrs, CallHeader &header);

// What a service answers.
struct ReplyBody {
    enum class Kind { Accepted, RpcMismatch, AuthError } kind = Kind::Accepted;
    AcceptStat status = kSuccess;
    uint32_t low = 0; // PROG_MISMATCH: the versions served
    uint32_t high = 0;
    xdrproc_t results = nullptr; // SUCCESS
    void *object = nullptr;
};
bool EncodeReply(XDR *xdrs, uint32_t xid, const ReplyBody &body);

// Reads a reply header after its xid (the caller matched that). RPC_SUCCESS
// means the results follow in the stream.
clnt_stat DecodeReplyAfterXid(XDR *xdrs);

} // namespace kvrpc::detail
