// peer_owner.h - the user behind a request: for a caller on a loopback
// address, the owner of the caller's socket as the kernel reports it
// (NETLINK_SOCK_DIAG); unknown for anyone else.
#pragma once

#include <netinet/in.h>

#include "mapping_table.h"

namespace mapperd {

// `protocol` is IPPROTO_UDP or IPPROTO_TCP, `caller` the request's source
// and `servicePort` the port the request came to (host order).
Owner OwnerOfCaller(const sockaddr_in &caller, int protocol, uint16_t servicePort);

bool IsLoopback(const sockaddr_in &address);

} // namespace mapperd
