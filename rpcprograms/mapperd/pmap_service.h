// pmap_service.h - the port mapper program (100000 version 2): the dispatch
// routine the runtime calls for every request, and the state it works on.
#pragma once

#include <memory>

#include "callit_forward.h"
#include "idle_shutdown.h"
#include "kvrpc.h"
#include "mapping_table.h"

namespace mapperd {

struct PortMapperService {
    MappingTable table;
    kvrpc::SVCXPRT *udp = nullptr;      // the UDP transport; the other one is TCP
    Forwarder forwarder;                // CALLIT, for requests that came over UDP
    std::unique_ptr<IdleShutdown> idle; // null when the idle delay is 0
};

// The service the dispatch routine works on; set before the loop runs.
void InstallService(PortMapperService *service);
void PortMapperDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *xprt);

} // namespace mapperd
