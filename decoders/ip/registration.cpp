// registration.cpp - qpdip's declarations: IP on ethertype 0800 first, then
// ICMP on IP protocol 1 (under the same display name as IP).
#include "decoder_support.h"
#include "ip_entries.h"

namespace {

constexpr uint8_t kIpType[] = {0x08, 0x00};
constexpr uint8_t kIcmpProtocol[] = {0x01};

constexpr qmx::Declaration kDeclarations[] = {
    {"IP - Internet Protocol", QMX_LEVEL_NETWORK, kIpType, QMX_KEYSPACE_ETHERNET, kIpDetailLines,
     QmxParseSummaryIP, QmxParseDetailsIP},
    {"IP - Internet Protocol", QMX_LEVEL_NETWORK, kIcmpProtocol, QMX_KEYSPACE_IP_PROTOCOL, kIcmpDetailLines,
     QmxParseSummaryICMP, QmxParseDetailsICMP},
};

// Counts the registration calls: call n gives declaration n.
int registrationCalls = 0;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    return qmx::RegisterInTurn(reg, kDeclarations, &registrationCalls);
}
