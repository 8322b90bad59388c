// rtnetlink.h - the kernel's routing netlink for pingwerk: the interfaces
// with their index, name, hardware address and kind; the IPv4 addresses and
// masks by interface; setting an interface's address and mask; the default
// gateway of an interface. Every call works in the caller's network
// namespace. Results: 0 for success, a negative errno for failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pingwerk::netlink {

struct Link {
    int index = 0;
    std::string name;
    uint8_t hardwareAddress[6] = {};
    bool hasEthernetAddress = false; // a 6-byte link address was reported
    std::string kind;                // "veth", "bridge", ... from the link info, or ""
    unsigned flags = 0;              // IFF_UP, IFF_LOOPBACK, IFF_POINTOPOINT, ...
};

struct Address {
    int index = 0;
    uint32_t address = 0; // network order in memory
    uint32_t mask = 0;    // network order in memory
};

int ListLinks(std::vector<Link> &links);
int ListAddresses(std::vector<Address> &addresses);

// Gives the interface this one IPv4 address and mask: the other IPv4
// addresses of the interface are removed, the new one added (an address
// already there with that mask stays). Address 0 removes every IPv4 address.
// A mask that is not a run of leading ones gives -EINVAL; without
// CAP_NET_ADMIN the kernel answers -EPERM.
int SetInterfaceAddress(int index, uint32_t address, uint32_t mask);

// The gateway of the main table's default route that leaves through the
// interface; -ENOENT when there is none.
int DefaultGateway(int index, uint32_t &gateway);

// The driver that runs the interface, as the kernel names it ("veth",
// "e1000e", ...), or "" when it does not say.
std::string DriverName(const std::string &interfaceName);

} // namespace pingwerk::netlink
