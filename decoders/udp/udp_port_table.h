// udp_port_table.h - the UDP decoder's memory of which service port each
// client port from 1024 to 2047 last talked to, and the service-port choice
// that reads and updates it.
#pragma once

#include <cstdint>

namespace qmx::udp {

// Forgets every pair (done at each registration).
void ResetPortTable();

// Picks the service port of a datagram from source to destination,
// remembering the pair when one port is a service port below 1024 and the
// other lies in the table's range.
uint16_t ChooseServicePort(uint16_t source, uint16_t destination);

} // namespace qmx::udp
