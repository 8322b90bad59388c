// service_port.cpp - the non-service port list and the shared steps of the
// transport decoders' service-port choice.
#include "service_port.h"

#include "decoder_support.h"

namespace qmx {

namespace {

struct PortRange {
    uint16_t first;
    uint16_t last;
};

// Ports below 1024 that are not services when they are the destination.
constexpr PortRange kNonServicePorts[] = {
    {0, 0},     {224, 241}, {242, 242}, {244, 244},   {247, 255},
    {256, 343}, {349, 370}, {399, 399}, {451, 511}, {1023, 1023},
};

} // namespace

bool IsNonServicePort(uint16_t port) {
    for (const PortRange &range : kNonServicePorts)
        if (port >= range.first && port <= range.last) return true;
    return false;
}

std::optional<uint16_t> ServicePortOfLowPair(uint16_t source, uint16_t destination) {
    if (source == destination) return source;
    if (source < 1024 && destination < 1024) return IsNonServicePort(destination) ? source : destination;
    return std::nullopt;
}

uint16_t OtherPort(uint16_t source, uint16_t destination, uint16_t service) {
    return service != destination ? destination : source;
}

std::array<uint8_t, 2> PortKey(uint16_t port) {
    return {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF)};
}

void SetPortKeys(SummaryResult *result, uint16_t service, uint16_t other, std::string_view keySpace) {
    SetNextKey(result, PortKey(service), keySpace);
    SetNextAltKey(result, PortKey(other));
}

} // namespace qmx
