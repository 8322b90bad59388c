// name_service_client.h - the NetBIOS name client of this platform: node
// status requests over UDP port 137 for a remote machine's table, the local
// table from this machine's own name server when one runs, and the remote
// name cache kept in a file between runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nbt_page.h"
#include "node_status.h"

namespace pingwerk::nbns {

struct QueryOptions {
    int attempts = 2;
    int waitMs = 1000; // per attempt
    uint16_t port = kNbnsPort;
};

// Sends node status requests to the address until a reply from that address
// and port arrives or the attempts are spent. 0 with the table, -1 without.
int QueryNodeStatus(uint32_t address, NodeStatus &status, const QueryOptions &options = {});

// The local addresses bound to a UDP port, from the text of /proc/net/udp
// (addresses network order in memory), in the order listed.
std::vector<uint32_t> UdpListeners(std::string_view procNetUdp, uint16_t port);

// The address at which this machine's own name server answers: one of the
// machine's interface addresses it listens on, else the loopback when it
// listens on every address. -1 when no name server runs here.
int FindLocalNameServer(uint32_t &address);

// The file of the remote name cache: $ZEPHRANE_NBT_CACHE, else
// $XDG_RUNTIME_DIR/zephrane/nbt-names, else ~/.cache/zephrane/nbt-names.
std::string NameCachePath();

// The name client the NBT page and the command line use: the requests
// above, the cache in NameCachePath(), ParseAddress for addresses.
NameClient SystemNameClient();

} // namespace pingwerk::nbns
