// time_service.h - the server side of TIME: the dispatch routine that the
// server thread registers.
#pragma once

#include "server_thread.h"
#include "time_protocol.h"

namespace zephrane::timeprog {

// Procedure 0: an empty reply. Procedure 1: decode the (empty) arguments
// (failing: the cannot-decode reply), reply with the system clock in UTC
// (failing: the system-error reply), free the arguments; a failure to free
// them writes "unable to free arguments" to standard error and ends the
// process with exit code 1. Other procedures: procedure unavailable.
void TimeDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *transport);

// The program as the server thread offers it.
rpcsample::ServedProgram TimeProgram();

} // namespace zephrane::timeprog
