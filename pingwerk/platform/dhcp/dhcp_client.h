// dhcp_client.h - the machine's DHCP client (dhclient) seen from pingwerk:
// whether it manages an interface, whether that interface holds a lease and
// from which server, and releasing and renewing the lease.
//
// Places: the lease files are the dhclient*.leases files of
// $ZEPHRANE_DHCP_LEASE_DIR (default /var/lib/dhcp); the pid file of the
// client of interface X is dhclient.X.pid in $ZEPHRANE_DHCP_RUN_DIR
// (default /run); the program is $ZEPHRANE_DHCLIENT (default dhclient).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lease_file.h"

namespace pingwerk::dhcp {

struct DhcpStatus {
    bool managed = false; // a lease of the interface is on record
    bool leased = false;  // its latest lease is unexpired and its address is on the interface
    uint32_t address = 0; // the address of that lease
    uint32_t server = 0;  // the server of that lease
};

// The status of an interface from the leases on record (in file order),
// the addresses the interface has now, and the time.
DhcpStatus StatusOf(const std::vector<Lease> &leases, const std::string &interfaceName,
                    const std::vector<uint32_t> &interfaceAddresses, int64_t now);

// Every lease of every lease file, each file in name order.
std::vector<Lease> ReadLeases();

// dhclient -r for the interface: stops its client and gives the lease back.
// dhclient -1: asks once for a lease, returning when the interface has one.
// 0 when the client reported success, -1 otherwise. A client that does not
// end within its time limit is killed with every process it started, and a
// renewal that timed out is then released, so that no lease comes after
// the failure.
int ReleaseLease(const std::string &interfaceName);
int RenewLease(const std::string &interfaceName);

} // namespace pingwerk::dhcp
