// udp_port_table.cpp - the UDP port table: 1024 entries, one per port from
// 1024 to 2047, each the service port (below 1024) last seen paired with that
// port, or kNone. Lives as long as the plug-in is loaded; the host serialises
// every call into the plug-in, so it needs no lock.
#include "udp_port_table.h"

#include <array>

#include "service_port.h"

namespace qmx::udp {

namespace {

constexpr uint16_t kFirstPort = 1024;
constexpr uint16_t kEndPort = 2048;
constexpr uint16_t kNone = 0xFFFF;

using PortTable = std::array<uint16_t, kEndPort - kFirstPort>;

constexpr PortTable EmptyTable() {
    PortTable table{};
    table.fill(kNone);
    return table;
}

// Empty from the start, so that a summary before any registration finds no
// pairs either.
PortTable portTable = EmptyTable();

bool InTable(uint16_t port) { return port >= kFirstPort && port < kEndPort; }

// The service port remembered for port, if any.
bool Lookup(uint16_t port, uint16_t *service) {
    if (!InTable(port) || portTable[port - kFirstPort] >= 1024) return false;
    *service = portTable[port - kFirstPort];
    return true;
}

void Remember(uint16_t port, uint16_t service) {
    if (InTable(port)) portTable[port - kFirstPort] = service;
}

} // namespace

void ResetPortTable() { portTable.fill(kNone); }

uint16_t ChooseServicePort(uint16_t source, uint16_t destination) {
    if (auto port = ServicePortOfLowPair(source, destination)) return *port;
    if (destination < 1024) {
        Remember(source, destination);
        return destination;
    }
    if (source < 1024) {
        Remember(destination, source);
        return source;
    }
    uint16_t service;
    if (Lookup(destination, &service) || Lookup(source, &service)) return service;
    return destination;
}

} // namespace qmx::udp
