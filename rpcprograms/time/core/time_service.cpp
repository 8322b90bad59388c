// time_service.cpp - TIME's dispatch.
#include "time_service.h"

#include <cstdio>
#include <cstdlib>

namespace zephrane::timeprog {

void TimeDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *transport) {
    switch (request->rq_proc) {
    case TIMEPROC_NULL:
        kvrpc::svc_sendreply(transport, kvrpc::xdr_void, nullptr);
        return;
    case TIMEPROC_GET:
        break;
    default:
        kvrpc::svcerr_noproc(transport);
        return;
    }
    if (!kvrpc::svc_getargs(transport, kvrpc::xdr_void, nullptr)) {
        kvrpc::svcerr_decode(transport);
        return;
    }
    TimeOfDay now = UtcTimeOfDayNow();
    if (!kvrpc::svc_sendreply(transport, kXdrTimeOfDay, &now)) {
        kvrpc::svcerr_systemerr(transport);
    }
    if (!kvrpc::svc_freeargs(transport, kvrpc::xdr_void, nullptr)) {
        std::fputs("unable to free arguments\n", stderr);
        std::exit(1);
    }
}

rpcsample::ServedProgram TimeProgram() { return {TIMEPROG, TIMEVERS, TimeDispatch, "TIMEPROG", "TIMEVERS"}; }

} // namespace zephrane::timeprog
