// dirlist_service.h - the server side of DIRLIST: the list procedure and the
// dispatch routine that the server thread registers.
#pragma once

#include "dirlist_protocol.h"
#include "server_thread.h"

namespace zephrane::dirlist {

// The list procedure: status 0 and an entry per file found for the
// query's path and count (none when nothing matches). The entries are
// allocated as a decode would allocate them; free with
// xdr_free(kXdrListing, &listing). Status 0 with no entries also when no
// memory is left for them.
Listing ListFiles(const Query &query);

// Procedure 0: an empty reply. Procedure 1: decode the Query (failing: the
// cannot-decode reply), list, reply (failing: the system-error reply), free
// the listing and the arguments; a failure to free the arguments writes
// "unable to free arguments" to standard error and ends the process with
// exit code 1. Other procedures: the procedure-unavailable reply.
void DirlistDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *transport);

// The program as the server thread offers it.
rpcsample::ServedProgram DirlistProgram();

} // namespace zephrane::dirlist
