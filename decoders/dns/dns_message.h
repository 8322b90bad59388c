// dns_message.h - one DNS message as a decoder layer: where it lies in the
// frame (over TCP behind its two-byte length), its summary and its detail
// lines (header, flags, and every record of the four sections).
#pragma once

#include <cstdint>

#include "qmx_parser.h"

namespace qmx::dns {

// What tells the three decoders apart.
struct Style {
    const char *abbreviation; // starts the summary: "DNS", "MDNS"
    bool overTcp;             // a two-byte length precedes each message
    bool multicast;           // the top bit of a class is a flag (cache flush, unicast answer)
};

inline constexpr int32_t kDetailLines = 200;

ParseStatus Summarise(const Style &style, const uint8_t *frame, int32_t frameLength, int32_t offset,
                      SummaryResult *result);
ParseStatus Detail(const Style &style, const uint8_t *frame, int32_t frameLength, int32_t offset,
                   DetailLine **lines, int32_t *count);

} // namespace qmx::dns
