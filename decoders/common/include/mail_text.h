// mail_text.h - the decoding that SMTP and POP share: a summary of the
// segment's first line and detail lines split at carriage returns. The two
// differ only in the settings of a MailTextStyle.
#pragma once

#include <cstdint>

#include "qmx_parser.h"
#include "text_payload.h"

namespace qmx {

struct MailTextStyle {
    const char *word;         // "SMTP": the empty payload's summary, and the prefix with two blanks
    int32_t summaryLimit;     // bytes of the first line the summary takes
    Unprintable unprintable;  // how the summary and the lines show unprintable bytes
    bool linesCoverPayload;   // every line covers the whole payload, not its own bytes
    int32_t maxDetailLines;
};

// The summary: the word alone for an empty payload, "<word>  <CRLF>.<CRLF>"
// for a payload that begins with the end-of-data line, else "<word>  " and
// the bytes before the first carriage return.
ParseStatus SummariseMailText(const MailTextStyle &style, const uint8_t *frame, int32_t frameLength,
                              int32_t offset, SummaryResult *result);

// The details: each line takes the bytes before the next carriage return, at
// most 255, then every carriage return and line feed that follows; at most
// maxDetailLines lines. A segment of one line reports none (its summary
// shows it).
ParseStatus DetailMailText(const MailTextStyle &style, const uint8_t *frame, int32_t frameLength, int32_t offset,
                           DetailLine **lines, int32_t *count);

} // namespace qmx
