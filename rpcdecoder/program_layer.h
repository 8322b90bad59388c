// program_layer.h - the common frame of the RPC program layers (port mapper,
// NFS, MOUNT, NLM, NSM): one summary and one details routine driven by a
// program's description, its procedure names and its tables of rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "declarations.h"
#include "qmx_parser.h"
#include "xdr_rows.h"

namespace qmx::rpc {

// The rows of one procedure's call arguments and reply results; an empty
// table gives no lines.
struct ProcedureRows {
    std::span<const XdrRow> call;
    std::span<const XdrRow> reply;
};

struct ProgramDecoder {
    const char *summaryFormat;                 // "%u  %s  %s": procedure, name, direction
    std::span<const char *const> procedureNames;
    int32_t maxDetailLines;
    std::optional<uint32_t> callVersion;       // the version a call must carry, if tested
    std::optional<uint32_t> replyVersion;      // the version a reply's call must carry
    std::span<const ProcedureRows> procedures; // indexed by procedure number
};

ParseStatus ProgramSummary(const ProgramDecoder &program, const uint8_t *frame, int32_t frameLength,
                           int32_t offset, SummaryResult *result);
ParseStatus ProgramDetails(const ProgramDecoder &program, const uint8_t *frame, int32_t frameLength,
                           int32_t offset, DetailLine **lines, int32_t *count);

} // namespace qmx::rpc

// Defines the exported summary and details entries of a program decoder:
// QmxParseSummary<tag> and QmxParseDetails<tag> over the common frame.
#define QPDRPC_PROGRAM_ENTRIES(tag, decoder)                                                                  \
    QMX_PLUGIN_EXPORT ParseStatus QmxParseSummary##tag(const uint8_t *frame, int32_t frameLength, int32_t offset, \
                                                       SummaryResult *result) {                                 \
        return qmx::rpc::ProgramSummary(decoder, frame, frameLength, offset, result);                         \
    }                                                                                                         \
    QMX_PLUGIN_EXPORT ParseStatus QmxParseDetails##tag(const uint8_t *frame, int32_t frameLength, int32_t offset, \
                                                       DetailLine **lines, int32_t *count) {                    \
        return qmx::rpc::ProgramDetails(decoder, frame, frameLength, offset, lines, count);                   \
    }
