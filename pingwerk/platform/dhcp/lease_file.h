// lease_file.h - the leases that dhclient records in its lease files: for
// each lease the interface, the address, the server and when it expires.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pingwerk::dhcp {

inline constexpr int64_t kNeverExpires = INT64_MAX;

struct Lease {
    std::string interfaceName;
    uint32_t address = 0; // network order in memory
    uint32_t server = 0;  // the dhcp-server-identifier option, 0 when absent
    int64_t expires = 0;  // seconds since the epoch; kNeverExpires for "never"
};

// The leases of a lease file in file order (dhclient appends newer ones).
// A lease block that lacks an interface or an address is left out, and so is
// anything after a block that is never closed.
std::vector<Lease> ParseLeaseFile(std::string_view text);

} // namespace pingwerk::dhcp
