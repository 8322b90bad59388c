// callit_forward.cpp - CALLIT: the indirect call. The arguments are taken as
// opaque bytes and forwarded unchanged over UDP to the program's port on
// this machine; the results come back as all the bytes left in the reply.
// Only calls that arrived over UDP are forwarded, and never to the port
// mapper itself: a forwarded SET would come from 127.0.0.1 and be obeyed.
#include <arpa/inet.h>

#include <vector>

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

} // namespace

void ForwardCall(PortMapperService &service, kvrpc::SVCXPRT *xprt) {
    if (xprt != service.udp) {
        return; // over TCP: no answer
    }
    std::vector<char> arguments(kvrpc::kMaxUdpDatagram);
    OpaqueBytes in{arguments.data(), 0, static_cast<u_int>(arguments.size())};
    kvrpc::rmtcallargs call{0, 0, 0, 0, &in, kXdrOpaqueBytes};
    if (!kvrpc::svc_getargs(xprt, kvrpc::xdr_proc<kvrpc::xdr_rmtcall_args>, &call)) {
        kvrpc::svcerr_decode(xprt);
        return;
    }
    if (call.prog == kvrpc::PMAPPROG) {
        return;
    }
    const auto target = service.table.FindUdpTarget(call.prog, call.vers);
    if (!target) {
        return;
    }
    if (target->pm_port == 0 || target->pm_port > 0xFFFF) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(target->pm_port));
    int sock = kvrpc::RPC_ANYSOCK;
    kvrpc::CLIENT *client = kvrpc::clntudp_create(&address, call.prog, call.vers, timeval{0, 0}, &sock);
    if (client == nullptr) {
        return;
    }
    std::vector<char> results(kvrpc::kMaxUdpDatagram);
    OpaqueBytes out{results.data(), 0, static_cast<u_int>(results.size())};
    const kvrpc::clnt_stat status =
        kvrpc::clnt_call(client, call.proc, kXdrOpaqueBytes, &in, kXdrOpaqueBytes, &out, timeval{0, 0});
    kvrpc::clnt_destroy(client);
    if (status != kvrpc::RPC_SUCCESS) {
        return;
    }
    kvrpc::rmtcallres reply{target->pm_port, 0, &out, kXdrOpaqueBytes};
    kvrpc::svc_sendreply(xprt, kvrpc::xdr_proc<kvrpc::xdr_rmtcallres>, &reply);
}

} // namespace mapperd
