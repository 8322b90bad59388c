// port_probe.cpp - a test decoder: keyless at level 5, so the host offers it
// every payload above a transport layer, prefilled with that layer's keys.
// Its summary shows them: "PROBE  key <port>  alt <port>  space <text>".
#include <cstdio>

#include "declarations.h"
#include "decoder_support.h"

namespace {

ParseStatus Summary(const uint8_t *, int32_t frameLength, int32_t offset, SummaryResult *r) {
    if (r->nextKeyLength != 2 || r->nextAltKeyLength != 2) return PARSE_REJECTED;
    char text[QMX_TEXT_SIZE];
    std::snprintf(text, sizeof text, "PROBE  key %u  alt %u  space %.*s", r->nextKey[0] << 8 | r->nextKey[1],
                  r->nextAltKey[0] << 8 | r->nextAltKey[1], static_cast<int>(r->nextKeySpaceLength),
                  r->nextKeySpace);
    qmx::BeginSummary(r, offset);
    r->headerLength = frameLength - offset;
    qmx::SetSummary(r, "%s", text);
    return PARSE_OK;
}

ParseStatus Details(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    *count = 0;
    return PARSE_OK;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kProbe{"PROBE - Port Probe", QMX_LEVEL_APPLICATION, {}, {}, 0, Summary,
                                             Details};
    return qmx::RegisterOnly(reg, kProbe);
}
