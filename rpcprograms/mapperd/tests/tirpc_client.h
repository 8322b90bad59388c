// tirpc_client.h - the system's ONC RPC library (libtirpc) as an independent
// port mapper client, kept in a file of its own: its header's macros would
// clash with kvrpc's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapperd::testing::tirpc {

// pmap_set and pmap_unset at 127.0.0.1: 1 (TRUE) or 0.
int Set(uint32_t prog, uint32_t vers, int protocol, uint16_t port);
int Unset(uint32_t prog, uint32_t vers);
// pmap_getport at 127.0.0.1 over UDP.
uint16_t GetPort(uint32_t prog, uint32_t vers, int protocol);
// pmap_getmaps at 127.0.0.1, as "prog/vers/prot/port" rows.
std::vector<std::string> Maps();

} // namespace mapperd::testing::tirpc
