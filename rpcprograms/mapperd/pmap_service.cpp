// pmap_service.cpp - the procedures of the port mapper program, as a table
// from procedure number to handler.
#include "pmap_service.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "peer_owner.h"

namespace mapperd {
namespace {

using kvrpc::pmap;
using kvrpc::pmaplist;
using kvrpc::SVCXPRT;
using kvrpc::u_int;
using kvrpc::xdr_proc;

PortMapperService *g_service = nullptr; // written once before the loop threads start

// The owner a SET gives its entry, and the one an UNSET acts for: the user
// of a caller on this machine; nothing for anyone else, since a caller
// elsewhere could otherwise point clients at a port of its choosing.
std::optional<Owner> ChangingOwner(SVCXPRT *xprt, int protocol) {
    sockaddr_in caller{};
    kvrpc::svc_getcaller(&caller, xprt);
    if (!IsLoopback(caller)) {
        return std::nullopt;
    }
    return OwnerOfCaller(caller, protocol, xprt->xp_port);
}

int ProtocolOf(const PortMapperService &service, SVCXPRT *xprt) {
    return xprt == service.udp ? IPPROTO_UDP : IPPROTO_TCP;
}

void ReplyWord(SVCXPRT *xprt, u_int word) {
    kvrpc::svc_sendreply(xprt, xdr_proc<kvrpc::xdr_u_int>, &word);
}

void Null(PortMapperService &, SVCXPRT *xprt) { kvrpc::svc_sendreply(xprt, kvrpc::xdr_void, nullptr); }

// Decodes the mapping argument; answers the decode error itself.
bool MappingArgument(SVCXPRT *xprt, pmap &mapping) {
    mapping = {};
    if (!kvrpc::svc_getargs(xprt, xdr_proc<kvrpc::xdr_pmap>, &mapping)) {
        kvrpc::svcerr_decode(xprt);
        return false;
    }
    return true;
}

void Set(PortMapperService &service, SVCXPRT *xprt) {
    pmap mapping;
    if (MappingArgument(xprt, mapping)) {
        const auto owner = ChangingOwner(xprt, ProtocolOf(service, xprt));
        ReplyWord(xprt, owner ? service.table.Set(mapping, *owner) : 0);
    }
}

void Unset(PortMapperService &service, SVCXPRT *xprt) {
    pmap mapping;
    if (MappingArgument(xprt, mapping)) {
        const auto owner = ChangingOwner(xprt, ProtocolOf(service, xprt));
        ReplyWord(xprt, owner ? service.table.Unset(mapping.pm_prog, mapping.pm_vers, *owner) : 0);
    }
}

void GetPort(PortMapperService &service, SVCXPRT *xprt) {
    pmap mapping;
    if (MappingArgument(xprt, mapping)) {
        ReplyWord(xprt, service.table.GetPort(mapping.pm_prog, mapping.pm_vers, mapping.pm_prot));
    }
}

void Dump(PortMapperService &service, SVCXPRT *xprt) {
    const std::vector<pmap> mappings = service.table.Snapshot();
    std::vector<pmaplist> nodes(mappings.size());
    for (size_t i = 0; i < mappings.size(); ++i) {
        nodes[i] = {mappings[i], i + 1 < nodes.size() ? &nodes[i + 1] : nullptr};
    }
    pmaplist *head = nodes.empty() ? nullptr : nodes.data();
    if (!kvrpc::svc_sendreply(xprt, xdr_proc<kvrpc::xdr_pmaplist>, &head)) {
        kvrpc::svcerr_systemerr(xprt); // a list too long for one datagram
    }
}

void Callit(PortMapperService &service, SVCXPRT *xprt) { service.forwarder.Forward(service, xprt); }

struct Procedure {
    u_int number;
    void (*run)(PortMapperService &, SVCXPRT *);
};

constexpr Procedure kProcedures[] = {
    {kvrpc::PMAPPROC_NULL, Null},       {kvrpc::PMAPPROC_SET, Set},   {kvrpc::PMAPPROC_UNSET, Unset},
    {kvrpc::PMAPPROC_GETPORT, GetPort}, {kvrpc::PMAPPROC_DUMP, Dump}, {kvrpc::PMAPPROC_CALLIT, Callit},
};

} // namespace

void InstallService(PortMapperService *service) { g_service = service; }

void PortMapperDispatch(kvrpc::svc_req *request, SVCXPRT *xprt) {
    PortMapperService &service = *g_service;
    const auto procedure = std::find_if(std::begin(kProcedures), std::end(kProcedures),
                                        [&](const Procedure &p) { return p.number == request->rq_proc; });
    if (procedure == std::end(kProcedures)) {
        kvrpc::svcerr_noproc(xprt);
    } else {
        procedure->run(service, xprt);
    }
    if (service.idle != nullptr) {
        service.table.ReportIdle([&](bool idle) { service.idle->Update(idle); });
    }
}

} // namespace mapperd
