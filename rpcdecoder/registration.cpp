// registration.cpp - the plug-in's registration entry: the six decoders of
// qpdrpc, handed out one per call in a fixed order, RPC first and PMAP last.
#include <array>
#include <bit>

#include "declarations.h"
#include "qpdrpc_entries.h"

namespace {

// Program numbers are keyed in the host's byte order.
constexpr auto kNfsKey = std::bit_cast<std::array<uint8_t, 4>>(uint32_t{100003});
constexpr auto kMountKey = std::bit_cast<std::array<uint8_t, 4>>(uint32_t{100005});
constexpr auto kNlmKey = std::bit_cast<std::array<uint8_t, 4>>(uint32_t{100021});
constexpr auto kNsmKey = std::bit_cast<std::array<uint8_t, 4>>(uint32_t{100024});
constexpr auto kPmapKey = std::bit_cast<std::array<uint8_t, 4>>(uint32_t{100000});

constexpr qmx::Declaration kDeclarations[] = {
    {"RPC - Remote Procedure Call", QMX_LEVEL_APPLICATION, {}, QMX_KEYSPACE_PORT_NUMBER, 30, QmxParseSummaryRPC,
     QmxParseDetailsRPC},
    {"NFS - Network FileSystem Protocol", QMX_LEVEL_PROGRAM, kNfsKey, QMX_KEYSPACE_PROGRAM, 200, QmxParseSummaryNFS,
     QmxParseDetailsNFS},
    {"MOUNT - Mount Protocol", QMX_LEVEL_PROGRAM, kMountKey, QMX_KEYSPACE_PROGRAM, 20, QmxParseSummaryMNT,
     QmxParseDetailsMNT},
    {"NLM - Network Lock Manager Protocol", QMX_LEVEL_PROGRAM, kNlmKey, QMX_KEYSPACE_PROGRAM, 20, QmxParseSummaryNLM,
     QmxParseDetailsNLM},
    {"NSM - Network Status Monitor Protocol", QMX_LEVEL_PROGRAM, kNsmKey, QMX_KEYSPACE_PROGRAM, 20,
     QmxParseSummaryNSM, QmxParseDetailsNSM},
    {"PMAP - PortMapper Protocol", QMX_LEVEL_PROGRAM, kPmapKey, QMX_KEYSPACE_PROGRAM, 20, QmxParseSummaryPMAP,
     QmxParseDetailsPMAP},
};

// Calls of the registration entry so far; the host serialises them.
int gRegistrationCalls = 0;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    return qmx::RegisterInTurn(reg, kDeclarations, &gRegistrationCalls);
}
