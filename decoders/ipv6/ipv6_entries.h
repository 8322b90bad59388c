// ipv6_entries.h - the entries that qpdipv6 exports: IPv6 and ICMPv6 summary
// and details, each defined in the file of its protocol.
#pragma once

#include "declarations.h"

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryIPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result);
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsIPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count);
QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryICMPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   SummaryResult *result);
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsICMPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   DetailLine **lines, int32_t *count);

// Lines the details entries fill at most.
inline constexpr int32_t kIpv6DetailLines = 60;
inline constexpr int32_t kIcmpv6DetailLines = 40;
