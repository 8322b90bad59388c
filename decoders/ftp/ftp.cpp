// ftp.cpp - qpdftp: FTP control (TCP port 21) and FTP data (TCP port 20).
// A control segment is summarised by its first command or reply line; a data
// segment only by whether it carries bytes. Neither has detail lines.
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "text_payload.h"

namespace {

constexpr uint32_t kMaxDetailLines = 2;
constexpr int32_t kCommandTextLimit = 250; // "FTP  " and 250 bytes fill 255 characters
constexpr uint8_t kControlPort[] = {0x00, 0x15}; // 21
constexpr uint8_t kDataPort[] = {0x00, 0x14};    // 20

// Registration calls answered so far.
int registrationCalls = 0;

// Both details entries: nothing to show for an empty payload, no lines otherwise.
ParseStatus NoDetailLines(const uint8_t *frame, int32_t frameLength, int32_t offset, int32_t *count) {
    ParseStatus status = qmx::CheckPayloadDetails(qmx::FrameReader(frame, frameLength), offset, count, kMaxDetailLines);
    if (status == PARSE_OK) *count = 0;
    return status;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryFTP21(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    if (!qmx::BeginPayloadSummary(result, reader, offset, "FTP  empty command")) return PARSE_OK;
    qmx::TextBuilder text(result->summary);
    text.append("FTP  ");
    qmx::AppendUntilCarriageReturn(text, reader, offset, kCommandTextLimit, qmx::Unprintable::Keep);
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsFTP21(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  DetailLine **, int32_t *count) {
    return NoDetailLines(frame, frameLength, offset, count);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryFTP20(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  SummaryResult *result) {
    if (qmx::BeginPayloadSummary(result, qmx::FrameReader(frame, frameLength), offset, "FTP  <null>"))
        qmx::SetSummary(result, "FTP  <DATA>");
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsFTP20(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  DetailLine **, int32_t *count) {
    return NoDetailLines(frame, frameLength, offset, count);
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kDeclarations[] = {
        {"FTP - File Transfer Protocol", QMX_LEVEL_APPLICATION, kControlPort, QMX_KEYSPACE_TCP_PORT,
         kMaxDetailLines, QmxParseSummaryFTP21, QmxParseDetailsFTP21},
        {"FTP - File Transfer Protocol", QMX_LEVEL_APPLICATION, kDataPort, QMX_KEYSPACE_TCP_PORT,
         kMaxDetailLines, QmxParseSummaryFTP20, QmxParseDetailsFTP20},
    };
    return qmx::RegisterInTurn(reg, kDeclarations, &registrationCalls);
}
