// node_status.h - the NetBIOS name service's node status exchange (RFC 1002):
// the request for the "*" name with type NBSTAT, and the reply's name table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pingwerk {

inline constexpr uint16_t kNbnsPort = 137;
inline constexpr size_t kNodeStatusRequestSize = 50;
// A reply names at most this many names for the page: what the page's
// 512-byte reply area holds.
inline constexpr size_t kMaxTableNames = 25;

// One name of a node's table.
struct NodeName {
    char name[15];   // blank-padded
    uint8_t suffix;  // the 16th byte: the service
    uint16_t flags;  // bit 15 group, 14-13 owner node type, 12 deregistering, ...
};

struct NodeStatus {
    std::vector<NodeName> names; // in the order the node lists them
    uint8_t unitId[6] = {};      // the node's hardware address; zero when not sent
};

// Writes the 50-byte request with the transaction id; returns its size, or 0
// when out is too small.
size_t EncodeNodeStatusRequest(uint16_t transactionId, std::span<uint8_t> out);

// Reads a node status reply to the request with transactionId. Returns 0 and
// fills status, or -1 for anything that is not such a reply (short, another
// id, a query, an error code, no NBSTAT answer). Counts are bounded by the
// bytes that are there and by kMaxTableNames.
int ParseNodeStatusReply(std::span<const uint8_t> datagram, uint16_t transactionId, NodeStatus &status);

} // namespace pingwerk
