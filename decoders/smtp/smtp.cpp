// smtp.cpp - qpdsmtp: SMTP on TCP port 25. The summary shows the segment's
// first line; the details show each line of a segment of several lines,
// each covering its own bytes and line ends. Bytes are shown as they are.
#include "declarations.h"
#include "mail_text.h"

namespace {

constexpr uint32_t kMaxDetailLines = 20;
constexpr uint8_t kSmtpPort[] = {0x00, 0x19}; // 25
constexpr qmx::MailTextStyle kSmtp{"SMTP", 249, qmx::Unprintable::Keep, false, kMaxDetailLines};

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummarySMTP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    return qmx::SummariseMailText(kSmtp, frame, frameLength, offset, result);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsSMTP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    return qmx::DetailMailText(kSmtp, frame, frameLength, offset, lines, count);
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kDeclaration{"SMTP - Simple Mail Transfer Protocol", QMX_LEVEL_APPLICATION,
                                                   kSmtpPort, QMX_KEYSPACE_TCP_PORT, kMaxDetailLines,
                                                   QmxParseSummarySMTP, QmxParseDetailsSMTP};
    return qmx::RegisterOnly(reg, kDeclaration);
}
