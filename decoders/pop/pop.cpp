// pop.cpp - qpdpop: POP on TCP port 110. Like SMTP, the summary shows the
// first line and the details each line of a segment of several lines; POP
// writes unprintable bytes as "." and every line covers the whole payload.
#include "declarations.h"
#include "mail_text.h"

namespace {

constexpr uint32_t kMaxDetailLines = 20;
constexpr uint8_t kPopPort[] = {0x00, 0x6E}; // 110
constexpr qmx::MailTextStyle kPop{"POP", 250, qmx::Unprintable::AsDot, true, kMaxDetailLines};

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryPOP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                SummaryResult *result) {
    return qmx::SummariseMailText(kPop, frame, frameLength, offset, result);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsPOP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                DetailLine **lines, int32_t *count) {
    return qmx::DetailMailText(kPop, frame, frameLength, offset, lines, count);
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kDeclaration{"POP - Post Office Protocol", QMX_LEVEL_APPLICATION, kPopPort,
                                                   QMX_KEYSPACE_TCP_PORT, kMaxDetailLines, QmxParseSummaryPOP,
                                                   QmxParseDetailsPOP};
    return qmx::RegisterOnly(reg, kDeclaration);
}
