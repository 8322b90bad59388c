// declarations.h - registration as data: a plug-in lists its decoders in a
// constant table and answers the host's registration calls from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "qmx_parser.h"

// The linkage and visibility of every entry a plug-in exports.
#define QMX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace qmx {

// One decoder as the plug-in declares it to the host.
struct Declaration {
    const char *name;
    uint32_t level;
    std::span<const uint8_t> key;
    std::string_view keySpace;
    uint32_t maxDetailLines;
    QmxParseSummaryFn summary;
    QmxParseDetailsFn details;
};

// A plug-in with one decoder: fills the declaration on every call and
// returns PARSE_LAST.
ParseStatus RegisterOnly(ParserRegistration *reg, const Declaration &declaration);

// A plug-in with several decoders: call n (counted in *calls, which starts
// at 0) fills declaration n and returns PARSE_MORE, the last one PARSE_LAST;
// every call after that returns PARSE_REJECTED and leaves the record alone.
ParseStatus RegisterInTurn(ParserRegistration *reg, std::span<const Declaration> declarations, int *calls);

} // namespace qmx
