// service_port.h - the parts of the TCP and UDP service-port choice that both
// transport decoders share: the non-service port list, the rule for two
// ports below 1024, and the port keys handed to the application layer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qmx_parser.h"

namespace qmx {

// True for a port that, as the destination of a segment or datagram between
// two ports below 1024, is not taken as the service port.
bool IsNonServicePort(uint16_t port);

// The first two steps of the choice, the same for TCP and UDP: equal ports
// give that port; two ports below 1024 give the destination unless it is a
// non-service port, then the source. Empty when neither applies.
std::optional<uint16_t> ServicePortOfLowPair(uint16_t source, uint16_t destination);

// The port handed on beside the service port: the destination, unless the
// service port is the destination, then the source.
uint16_t OtherPort(uint16_t source, uint16_t destination, uint16_t service);

// A port as a 2-byte big-endian key.
std::array<uint8_t, 2> PortKey(uint16_t port);

// Sets nextKey to the service port and nextAltKey to the other port, both
// under keySpace ("TCP Port" or "UDP Port").
void SetPortKeys(SummaryResult *result, uint16_t service, uint16_t other, std::string_view keySpace);

} // namespace qmx
