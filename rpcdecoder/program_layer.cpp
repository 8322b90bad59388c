// program_layer.cpp - summary and details shared by the RPC program layers.
// The procedure and version come from the RPC layer decoded just before
// (the call just recorded, or the call a reply answers).
#include "program_layer.h"

#include "decoder_support.h"
#include <algorithm>

#include "rpc_message.h"
#include "tcp_records.h"

namespace qmx::rpc {

ParseStatus ProgramSummary(const ProgramDecoder &program, const uint8_t *frame, int32_t frameLength,
                           int32_t offset, SummaryResult *result) {
    const CurrentRpcMessage &message = CurrentMessage();
    if (frame == nullptr || offset < 0 || offset > frameLength) return PARSE_REJECTED;
    if (!message.known) return PARSE_REJECTED;
    auto procedure = static_cast<uint32_t>(message.procedure);
    if (procedure >= program.procedureNames.size()) return PARSE_REJECTED;
    BeginSummary(result, offset);
    // Over UDP the program layer ends the chain. Over TCP it ends with its
    // record; a record behind it in the same segment goes back to the RPC
    // decoder.
    result->headerLength = frameLength - offset;
    if (message.overTcp && message.recordEnd < frameLength && message.recordEnd >= offset) {
        result->headerLength = static_cast<int32_t>(message.recordEnd - offset);
        HandOnToNextRecord(result);
    }
    SetSummary(result, program.summaryFormat, procedure, program.procedureNames[procedure],
               DirectionText(message.direction));
    return PARSE_OK;
}

ParseStatus ProgramDetails(const ProgramDecoder &program, const uint8_t *frame, int32_t frameLength,
                           int32_t offset, DetailLine **lines, int32_t *count) {
    if (CheckDetailCapacity(count, program.maxDetailLines) != PARSE_OK) return PARSE_NEED_LINES;
    const CurrentRpcMessage &message = CurrentMessage();
    if (!message.known || offset < 0 || offset > frameLength) {
        *count = 0;
        return PARSE_REJECTED;
    }
    bool isCall = message.direction == kDirectionCall;
    std::optional<uint32_t> version = isCall ? program.callVersion : program.replyVersion;
    auto procedure = static_cast<uint32_t>(message.procedure);
    if ((!isCall && message.direction != kDirectionReply) || (version && message.version != *version) ||
        procedure >= program.procedures.size()) {
        *count = 0;
        return PARSE_NOT_VARIANT;
    }
    const ProcedureRows &rows = program.procedures[procedure];
    DetailWriter out(frame, frameLength, lines, program.maxDetailLines, ShortFrame::Stop);
    XdrWalk walk{out, offset, message.procedure};
    RunRows(walk, isCall ? rows.call : rows.reply);
    return out.finish(count);
}

} // namespace qmx::rpc
