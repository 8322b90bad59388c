// callit_forward.cpp - CALLIT: the arguments are taken as opaque bytes and
// forwarded unchanged, once, over UDP to the program's port on 127.0.0.1;
// the results come back as all the bytes left in the target's reply. The
// service loop never waits for a target: the call is remembered in a
// bounded table and answered when the target's reply arrives. Only calls
// that arrived over UDP are forwarded.
#include "callit_forward.h"

#include <arpa/inet.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "pmap_service.h"

namespace mapperd {
namespace {

using kvrpc::bool_t;
using kvrpc::u_int;
using kvrpc::XDR;

// Bytes passed through untouched; decoding takes every byte left in the stream.
struct OpaqueBytes {
    char *data;
    u_int length;
    u_int capacity;
};

bool_t XdrOpaqueBytes(XDR *xdrs, OpaqueBytes *bytes) {
    switch (xdrs->x_op) {
    case kvrpc::XDR_ENCODE:
        return xdrs->x_ops->x_putbytes(xdrs, bytes->data, bytes->length);
    case kvrpc::XDR_DECODE:
        if (!kvrpc::xdr_bytes_avail(xdrs, &bytes->length) || bytes->length > bytes->capacity) {
            return 0;
        }
        return xdrs->x_ops->x_getbytes(xdrs, bytes->data, bytes->length);
    case kvrpc::XDR_FREE:
        return 1; // the buffer is the caller's
    }
    return 0;
}

constexpr auto kXdrOpaqueBytes = kvrpc::xdr_proc<XdrOpaqueBytes>;

// The programs whose procedures other than NULL are never forwarded.
constexpr u_int kGuardedPrograms[] = {
    kvrpc::PMAPPROG, // the port mapper: a forwarded SET would come from 127.0.0.1
    100003,          // NFS
    100005,          // MOUNT
    100021,          // NLM
    100024,          // NSM
    100004,          // NIS server
    100007,          // NIS binder
    100028,          // NIS update
};

// The caller's reply around the results: RPC reply header with a null
// verifier (24 bytes), the port and the length of the results.
constexpr size_t kCallitReplyOverhead = 32;
constexpr size_t kMaxForwardedResults = kMaxCallitReply - kCallitReplyOverhead;
// A target's reply: header with a verifier of up to 400 bytes, then results.
constexpr size_t kTargetReplyBuffer = kMaxForwardedResults + 24 + 400;
constexpr int kRepliesPerWake = 32;

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

uint32_t RandomSeed() {
    uint32_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) {
        seed = static_cast<uint32_t>(::getpid()) * 2654435761u;
    }
    return seed;
}

} // namespace

bool ForwardAllowed(u_int prog, u_int proc) {
    return proc == 0 || std::find(std::begin(kGuardedPrograms), std::end(kGuardedPrograms), prog) ==
                            std::end(kGuardedPrograms);
}

Forwarder::Forwarder()
    : pending_(kForwardTableCapacity, kForwardTimeout), nextXid_(RandomSeed()),
      arguments_(kvrpc::kMaxUdpDatagram), message_(kvrpc::kMaxUdpDatagram), reply_(kTargetReplyBuffer) {}

Forwarder::~Forwarder() {
    if (sock_ >= 0) {
        kvrpc::svc_remove_input(sock_);
        ::close(sock_);
    }
}

bool Forwarder::Open(kvrpc::SVCXPRT *udp) {
    udp_ = udp;
    sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    const sockaddr_in local = LoopbackAddress(0);
    return sock_ >= 0 && ::bind(sock_, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0 &&
           kvrpc::svc_add_input(sock_, &Forwarder::RepliesReady, this);
}

uint32_t Forwarder::FreshXid() {
    uint32_t xid = nextXid_++;
    while (pending_.Contains(xid)) {
        xid = nextXid_++;
    }
    return xid;
}

void Forwarder::Forward(PortMapperService &service, kvrpc::SVCXPRT *xprt) {
    if (xprt != udp_ || sock_ < 0) {
        return; // over TCP: no answer
    }
    std::lock_guard guard(lock_);
    OpaqueBytes in{arguments_.data(), 0, static_cast<u_int>(arguments_.size())};
    kvrpc::rmtcallargs call{0, 0, 0, 0, &in, kXdrOpaqueBytes};
    if (!kvrpc::svc_getargs(xprt, kvrpc::xdr_proc<kvrpc::xdr_rmtcall_args>, &call)) {
        kvrpc::svcerr_decode(xprt);
        return;
    }
    if (!ForwardAllowed(call.prog, call.proc)) {
        return;
    }
    const auto target = service.table.FindUdpTarget(call.prog, call.vers);
    if (!target || target->pm_port == 0 || target->pm_port > 0xFFFF) {
        return;
    }
    const auto targetPort = static_cast<uint16_t>(target->pm_port);
    const uint32_t xid = FreshXid();
    XDR encoder;
    kvrpc::xdrmem_create(&encoder, message_.data(), static_cast<u_int>(message_.size()), kvrpc::XDR_ENCODE);
    if (!kvrpc::xdr_callheader(&encoder, xid, call.prog, call.vers, call.proc) || !XdrOpaqueBytes(&encoder, &in)) {
        return; // the arguments filled the request datagram: no room for our header
    }
    const size_t length = message_.size() - encoder.x_handy;
    const sockaddr_in to = LoopbackAddress(targetPort);
    if (::sendto(sock_, message_.data(), length, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to) != static_cast<ssize_t>(length)) {
        return;
    }
    sockaddr_in caller{};
    kvrpc::svc_getcaller(&caller, xprt);
    sockaddr_in local{};
    kvrpc::svc_getlocal(&local, xprt);
    pending_.Add(xid, caller, local, kvrpc::svc_getxid(xprt), targetPort, ForwardClock::now());
}

void Forwarder::RepliesReady(int, void *self) { static_cast<Forwarder *>(self)->TakeReplies(); }

void Forwarder::TakeReplies() {
    std::lock_guard guard(lock_);
    for (int taken = 0; taken < kRepliesPerWake; ++taken) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        // MSG_TRUNC: the datagram's real length, to tell one that did not fit.
        const ssize_t got = ::recvfrom(sock_, reply_.data(), reply_.size(), MSG_DONTWAIT | MSG_TRUNC,
                                       reinterpret_cast<sockaddr *>(&from), &size);
        if (got < 0) {
            return; // nothing more queued, or an error report for a call sent
        }
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
            continue;
        }
        const bool whole = static_cast<size_t>(got) <= reply_.size();
        XDR decoder;
        kvrpc::xdrmem_create(&decoder, reply_.data(), static_cast<u_int>(std::min<size_t>(got, reply_.size())),
                             kvrpc::XDR_DECODE);
        u_int xid = 0;
        const kvrpc::clnt_stat status = kvrpc::xdr_replyheader(&decoder, &xid);
        const auto call = pending_.Take(xid, ntohs(from.sin_port), ForwardClock::now());
        // A failed call, or results longer than the caller's reply may be,
        // end the call without an answer.
        if (!call || !whole || status != kvrpc::RPC_SUCCESS || decoder.x_handy > kMaxForwardedResults) {
            continue;
        }
        AnswerCaller(*call, decoder.x_base, decoder.x_handy);
    }
}

void Forwarder::AnswerCaller(const PendingCall &call, char *results, u_int length) {
    OpaqueBytes out{results, length, length};
    kvrpc::rmtcallres reply{call.targetPort, 0, &out, kXdrOpaqueBytes};
    kvrpc::svc_sendreply_to(udp_, &call.caller, &call.local, call.callerXid, kvrpc::xdr_proc<kvrpc::xdr_rmtcallres>, &reply);
}

} // namespace mapperd
