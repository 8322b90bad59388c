// port_mapper_memory.cpp - the port mapper served in memory.
#include "port_mapper_memory.h"

#include <arpa/inet.h>

#include "fuzz_support.h"
#include "xdr_internal.h"

namespace zephrane::fuzz {

MemoryTransport::MemoryTransport() : Transport(kvrpc::detail::UniqueFd(), nullptr) {
    caller.sin_family = AF_INET;
    caller.sin_port = htons(1023);
    caller.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

bool MemoryTransport::SendReply(const kvrpc::detail::ReplyBody &body) {
    std::vector<uint8_t> reply(kvrpc::kMaxUdpDatagram);
    kvrpc::XDR encoder;
    kvrpc::xdrmem_create(&encoder, reinterpret_cast<char *>(reply.data()), static_cast<kvrpc::u_int>(reply.size()),
                         kvrpc::XDR_ENCODE);
    if (!kvrpc::detail::EncodeReply(&encoder, xid, body)) return false;
    reply.resize(reply.size() - encoder.x_handy);
    replies.push_back(std::move(reply));
    return true;
}

PortMapperInMemory::PortMapperInMemory() {
    service_.table.Append({kvrpc::PMAPPROG, kvrpc::PMAPVERS, IPPROTO_UDP, kvrpc::PMAPPORT});
    service_.table.Prepend({kvrpc::PMAPPROG, kvrpc::PMAPVERS, IPPROTO_TCP, kvrpc::PMAPPORT});
    mapperd::InstallService(&service_);
    // Registered once for the process, as the program does at its start;
    // without a protocol nothing goes to a port mapper.
    static const bool registered = kvrpc::svc_register(&transport_.handle, kvrpc::PMAPPROG, kvrpc::PMAPVERS,
                                                       mapperd::PortMapperDispatch, 0) == 1;
    Require(registered, "the port mapper could not be registered");
}

PortMapperInMemory::~PortMapperInMemory() { mapperd::InstallService(nullptr); }

void PortMapperInMemory::Serve(std::span<const uint8_t> message) {
    transport_.replies.clear();
    kvrpc::detail::HandleRequest(transport_, message);
    Require(transport_.replies.size() <= 1, "one request got several replies");
    for (const std::vector<uint8_t> &reply : transport_.replies) {
        kvrpc::XDR decoder;
        kvrpc::detail::DecodeFrom(&decoder, reply);
        kvrpc::u_int xid = 0;
        Require(kvrpc::xdr_u_int(&decoder, &xid) == 1 && xid == transport_.xid, "a reply without the request's xid");
        Require(kvrpc::detail::DecodeReplyAfterXid(&decoder) != kvrpc::RPC_CANTDECODERES,
                "a reply a client cannot decode");
    }
}

} // namespace zephrane::fuzz
