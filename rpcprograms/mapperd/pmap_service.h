// pmap_service.h - the port mapper program (100000 version 2): the dispatch
// routine the runtime calls for every request, and the state it works on.
#pragma once

#include <memory>

#include "idle_shutdown.h"
#include "kvrpc.h"
#include "mapping_table.h"

namespace mapperd {

struct PortMapperService {
    MappingTable table;
    kvrpc::SVCXPRT *udp = nullptr;      // CALLIT is forwarded only for requests that came over it
    std::unique_ptr<IdleShutdown> idle; // null when the idle delay is 0
};

// The service the dispatch routine works on; set before the loop runs.
void InstallService(PortMapperService *service);
void PortMapperDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *xprt);

// CALLIT: forwards the call to the program's UDP port on this machine and
// answers only when the call succeeded.
void ForwardCall(PortMapperService &service, kvrpc::SVCXPRT *xprt);

} // namespace mapperd
