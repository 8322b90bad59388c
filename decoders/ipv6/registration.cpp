// registration.cpp - qpdipv6's declarations: IPv6 on ethertype 86DD first,
// then ICMPv6 on IP protocol 58 (under the same display name as IPv6, as
// ICMP shares IP's).
#include "decoder_support.h"
#include "ipv6_entries.h"

namespace {

constexpr uint8_t kIpv6Type[] = {0x86, 0xDD};
constexpr uint8_t kIcmpv6Protocol[] = {58};

constexpr qmx::Declaration kDeclarations[] = {
    {"IPv6 - Internet Protocol Version 6", QMX_LEVEL_NETWORK, kIpv6Type, QMX_KEYSPACE_ETHERNET, kIpv6DetailLines,
     QmxParseSummaryIPv6, QmxParseDetailsIPv6},
    {"IPv6 - Internet Protocol Version 6", QMX_LEVEL_NETWORK, kIcmpv6Protocol, QMX_KEYSPACE_IP_PROTOCOL,
     kIcmpv6DetailLines, QmxParseSummaryICMPv6, QmxParseDetailsICMPv6},
};

// Counts the registration calls: call n gives declaration n.
int registrationCalls = 0;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    return qmx::RegisterInTurn(reg, kDeclarations, &registrationCalls);
}
