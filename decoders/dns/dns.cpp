// dns.cpp - qpddns: DNS on UDP port 53 and TCP port 53, and multicast DNS on
// UDP port 5353, all three from one message decoder (dns_message.cpp).
#include "declarations.h"
#include "dns_message.h"

namespace {

constexpr qmx::dns::Style kUdp{"DNS", false, false};
constexpr qmx::dns::Style kTcp{"DNS", true, false};
constexpr qmx::dns::Style kMulticast{"MDNS", false, true};

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryDNS(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                SummaryResult *result) {
    return qmx::dns::Summarise(kUdp, frame, frameLength, offset, result);
}
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsDNS(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                DetailLine **lines, int32_t *count) {
    return qmx::dns::Detail(kUdp, frame, frameLength, offset, lines, count);
}
QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryDNSTCP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   SummaryResult *result) {
    return qmx::dns::Summarise(kTcp, frame, frameLength, offset, result);
}
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsDNSTCP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   DetailLine **lines, int32_t *count) {
    return qmx::dns::Detail(kTcp, frame, frameLength, offset, lines, count);
}
QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryMDNS(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    return qmx::dns::Summarise(kMulticast, frame, frameLength, offset, result);
}
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsMDNS(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    return qmx::dns::Detail(kMulticast, frame, frameLength, offset, lines, count);
}

namespace {

constexpr uint8_t kDnsPort[] = {0x00, 0x35};
constexpr uint8_t kMulticastPort[] = {0x14, 0xE9};

constexpr qmx::Declaration kDeclarations[] = {
    {"DNS - Domain Name System", QMX_LEVEL_APPLICATION, kDnsPort, QMX_KEYSPACE_UDP_PORT, qmx::dns::kDetailLines,
     QmxParseSummaryDNS, QmxParseDetailsDNS},
    {"DNS - Domain Name System", QMX_LEVEL_APPLICATION, kDnsPort, QMX_KEYSPACE_TCP_PORT, qmx::dns::kDetailLines,
     QmxParseSummaryDNSTCP, QmxParseDetailsDNSTCP},
    {"MDNS - Multicast Domain Name System", QMX_LEVEL_APPLICATION, kMulticastPort, QMX_KEYSPACE_UDP_PORT,
     qmx::dns::kDetailLines, QmxParseSummaryMDNS, QmxParseDetailsMDNS},
};

// Counts the registration calls: call n gives declaration n.
int registrationCalls = 0;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    return qmx::RegisterInTurn(reg, kDeclarations, &registrationCalls);
}
