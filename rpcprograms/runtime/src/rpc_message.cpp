// rpc_message.cpp - encoding and decoding of the RPC message headers.
#include "rpc_message.h"

#include <initializer_list>

namespace kvrpc::detail {
namespace {

bool PutWord(XDR *xdrs, uint32_t word) { return xdrs->x_ops->x_putword(xdrs, word); }
bool GetWord(XDR *xdrs, uint32_t &word) { return xdrs->x_ops->x_getword(xdrs, &word); }

bool PutNullAuth(XDR *xdrs) { return PutWord(xdrs, 0) && PutWord(xdrs, 0); }

enum class AuthRead { Ok, Short, TooLong };

// Reads an opaque_auth; its body stays in the (memory) stream's bytes.
AuthRead ReadAuth(XDR *xdrs, opaque_auth &auth) {
    uint32_t flavor = 0;
    uint32_t length = 0;
    if (!GetWord(xdrs, flavor) || !GetWord(xdrs, length)) {
        return AuthRead::Short;
    }
    if (length > kMaxAuthBytes) {
        return AuthRead::TooLong;
    }
    const char *body = xdrs->x_ops->x_inline(xdrs, (length + 3) & ~3u);
    if (body == nullptr) {
        return AuthRead::Short;
    }
    auth.oa_flavor = static_cast<int32_t>(flavor);
    auth.oa_base = body;
    auth.oa_length = length;
    return AuthRead::Ok;
}

} // namespace

bool EncodeCallHeader(XDR *xdrs, uint32_t xid, uint32_t prog, uint32_t vers, uint32_t proc) {
    return PutWord(xdrs, xid) && PutWord(xdrs, kMsgCall) && PutWord(xdrs, kRpcVersion) &&
           PutWord(xdrs, prog) && PutWord(xdrs, vers) && PutWord(xdrs, proc) &&
           PutNullAuth(xdrs) && PutNullAuth(xdrs);
}

CallCheck DecodeCallHeader(XDR *xdrs, CallHeader &header) {
    uint32_t type = 0;
    uint32_t rpcvers = 0;
    if (!GetWord(xdrs, header.xid) || !GetWord(xdrs, type) || type != kMsgCall ||
        !GetWord(xdrs, rpcvers)) {
        return CallCheck::Ignore;
    }
    if (rpcvers != kRpcVersion) {
        return CallCheck::RpcMismatch;
    }
    if (!GetWord(xdrs, header.prog) || !GetWord(xdrs, header.vers) ||
        !GetWord(xdrs, header.proc)) {
        return CallCheck::Ignore;
    }
    opaque_auth verifier{};
    for (opaque_auth *auth : {&header.cred, &verifier}) {
        switch (ReadAuth(xdrs, *auth)) {
        case AuthRead::Ok:
            break;
        case AuthRead::Short:
            return CallCheck::Ignore;
        case AuthRead::TooLong:
            return CallCheck::BadCredential;
        }
    }
    return CallCheck::Ok;
}

bool EncodeReply(XDR *xdrs, uint32_t xid, const ReplyBody &body) {
    if (!PutWord(xdrs, xid) || !PutWord(xdrs, kMsgReply)) {
        return false;
    }
    switch (body.kind) {
    case ReplyBody::Kind::RpcMismatch:
        return PutWord(xdrs, kMsgDenied) && PutWord(xdrs, kRpcMismatch) &&
               PutWord(xdrs, kRpcVersion) && PutWord(xdrs, kRpcVersion);
    case ReplyBody::Kind::AuthError:
        return PutWord(xdrs, kMsgDenied) && PutWord(xdrs, kAuthError) &&
               PutWord(xdrs, kAuthBadCred);
    case ReplyBody::Kind::Accepted:
        break;
    }
    if (!PutWord(xdrs, kMsgAccepted) || !PutNullAuth(xdrs) || !PutWord(xdrs, body.status)) {
        return false;
    }
    switch (body.status) {
    case kSuccess:
        return body.results == nullptr || body.results(xdrs, body.object);
    case kProgMismatch:
        return PutWord(xdrs, body.low) && PutWord(xdrs, body.high);
    default:
        return true;
    }
}

clnt_stat DecodeReplyAfterXid(XDR *xdrs) {
    uint32_t type = 0;
    uint32_t replyStat = 0;
    if (!GetWord(xdrs, type) || type != kMsgReply || !GetWord(xdrs, replyStat)) {
        return RPC_CANTDECODERES;
    }
    if (replyStat == kMsgDenied) {
        uint32_t reject = 0;
        if (!GetWord(xdrs, reject)) {
            return RPC_CANTDECODERES;
        }
        return reject == kRpcMismatch ? RPC_VERSMISMATCH : RPC_AUTHERROR;
    }
    if (replyStat != kMsgAccepted) {
        return RPC_CANTDECODERES;
    }
    opaque_auth verifier{};
    uint32_t status = 0;
    if (ReadAuth(xdrs, verifier) != AuthRead::Ok || !GetWord(xdrs, status)) {
        return RPC_CANTDECODERES;
    }
    switch (status) {
    case kSuccess:
        return RPC_SUCCESS;
    case kProgUnavail:
        return RPC_PROGUNAVAIL;
    case kProgMismatch:
        return RPC_PROGVERSMISMATCH;
    case kProcUnavail:
        return RPC_PROCUNAVAIL;
    case kGarbageArgs:
        return RPC_CANTDECODEARGS;
    case kSystemErr:
        return RPC_SYSTEMERROR;
    default:
        return RPC_CANTDECODERES;
    }
}

} // namespace kvrpc::detail

namespace kvrpc {

bool_t xdr_callheader(XDR *xdrs, u_int xid, u_int prog, u_int vers, u_int proc) {
    return xdrs != nullptr && xdrs->x_op == XDR_ENCODE && detail::EncodeCallHeader(xdrs, xid, prog, vers, proc);
}

clnt_stat xdr_replyheader(XDR *xdrs, u_int *xid) {
    if (xdrs == nullptr || xid == nullptr || xdrs->x_op != XDR_DECODE || !xdrs->x_ops->x_getword(xdrs, xid)) {
        return RPC_CANTDECODERES;
    }
    return detail::DecodeReplyAfterXid(xdrs);
}

} // namespace kvrpc
