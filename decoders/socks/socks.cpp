// socks.cpp - qpdsock: SOCKS on port 1080, over TCP and over UDP. Only the
// version byte at the start of the payload is shown; there are no detail
// lines.
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "text_payload.h"

namespace {

constexpr uint32_t kMaxDetailLines = 2;
constexpr uint8_t kSocksPort[] = {0x04, 0x38}; // 1080

// Registration calls answered so far.
int registrationCalls = 0;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummarySOCKS(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    if (qmx::BeginPayloadSummary(result, reader, offset, "SOCKS  <null>"))
        qmx::SetSummary(result, "SOCKS  Version: %u", *reader.u8(offset));
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsSOCKS(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  DetailLine **, int32_t *count) {
    ParseStatus status = qmx::CheckPayloadDetails(qmx::FrameReader(frame, frameLength), offset, count, kMaxDetailLines);
    if (status == PARSE_OK) *count = 0;
    return status;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kDeclarations[] = {
        {"Socks - Socks Protocol", QMX_LEVEL_APPLICATION, kSocksPort, QMX_KEYSPACE_TCP_PORT, kMaxDetailLines,
         QmxParseSummarySOCKS, QmxParseDetailsSOCKS},
        {"Socks - Socks Protocol", QMX_LEVEL_APPLICATION, kSocksPort, QMX_KEYSPACE_UDP_PORT, kMaxDetailLines,
         QmxParseSummarySOCKS, QmxParseDetailsSOCKS},
    };
    return qmx::RegisterInTurn(reg, kDeclarations, &registrationCalls);
}
