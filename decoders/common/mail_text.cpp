// mail_text.cpp - the summary and detail lines of the SMTP and POP decoders.
#include "mail_text.h"

#include <string_view>

#include "decoder_support.h"
#include "frame_reader.h"

namespace qmx {

namespace {
constexpr int32_t kLineTextLimit = QMX_TEXT_SIZE - 1;
// The end of a message's data or of a multi-line reply.
constexpr std::string_view kEndOfData = "\r\n.\r\n";
} // namespace

ParseStatus SummariseMailText(const MailTextStyle &style, const uint8_t *frame, int32_t frameLength,
                              int32_t offset, SummaryResult *result) {
    FrameReader reader(frame, frameLength);
    if (!BeginPayloadSummary(result, reader, offset, style.word)) return PARSE_OK;
    TextBuilder text(result->summary);
    text.append(style.word);
    if (HasTextAt(reader, offset, kEndOfData)) {
        text.append("  <CRLF>.<CRLF>");
        return PARSE_OK;
    }
    text.append("  ");
    AppendUntilCarriageReturn(text, reader, offset, style.summaryLimit, style.unprintable);
    return PARSE_OK;
}

ParseStatus DetailMailText(const MailTextStyle &style, const uint8_t *frame, int32_t frameLength, int32_t offset,
                           DetailLine **lines, int32_t *count) {
    FrameReader reader(frame, frameLength);
    if (ParseStatus status = CheckPayloadDetails(reader, offset, count, style.maxDetailLines); status != PARSE_OK)
        return status;
    int32_t payloadLength = reader.remaining(offset);
    LineBuilder builder(lines, style.maxDetailLines);
    int64_t pos = offset;
    while (reader.has(pos, 1) && !builder.full()) {
        char line[QMX_TEXT_SIZE];
        TextBuilder text(line);
        int32_t taken = AppendUntilCarriageReturn(text, reader, pos, kLineTextLimit, style.unprintable);
        // Both line ends are skipped only while inside the payload.
        int64_t next = SkipLineEnds(reader, pos + taken);
        if (style.linesCoverPayload)
            builder.add(offset, payloadLength, "%s", line);
        else
            builder.add(static_cast<int32_t>(pos), static_cast<int32_t>(next - pos), "%s", line);
        pos = next;
    }
    *count = builder.count() == 1 ? 0 : builder.count();
    return PARSE_OK;
}

} // namespace qmx
