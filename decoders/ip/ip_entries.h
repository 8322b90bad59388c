// ip_entries.h - the entries that qpdip exports: IP and ICMP summary and
// details, each defined in the file of its protocol.
#pragma once

#include "declarations.h"

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryIP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                               SummaryResult *result);
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsIP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                               DetailLine **lines, int32_t *count);
QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryICMP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result);
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsICMP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count);

// Lines the details entries fill at most.
inline constexpr int32_t kIpDetailLines = 12;
inline constexpr int32_t kIcmpDetailLines = 2;
