// nntp.cpp - qpdnntp: NNTP on TCP port 119. The decoder follows whether the
// server is sending text (an article, head, body or overview list) or the
// two sides exchange commands and replies: text segments are shown as
// "<DATA>", others by their first line, and the details name a few commands
// and replies.
//
// The mode is kept twice, once for the summary entry and once for the
// details entry, so that the details call that follows a summary call for
// the same segment sees the same transitions. Both live as long as the
// plug-in and are shared by every connection; the host serialises all calls.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "text_payload.h"

namespace {

constexpr uint32_t kMaxDetailLines = 10;
constexpr int32_t kSummaryTextLimit = 249;
constexpr int32_t kWordLimit = 31;
constexpr uint8_t kNntpPort[] = {0x00, 0x77}; // 119

enum class Mode { Command, Text };

Mode summaryMode = Mode::Command;
Mode detailsMode = Mode::Command;

// The decimal number at the start of the payload; empty when it starts
// with no digit. Large numbers saturate (they only need to miss 220 to 224).
std::optional<int> LeadingNumber(const qmx::FrameReader &frame, int64_t pos) {
    std::optional<int> number;
    for (auto byte = frame.u8(pos); byte && std::isdigit(*byte); byte = frame.u8(++pos))
        number = std::min(number.value_or(0) * 10 + (*byte - '0'), 100000);
    return number;
}

// True when the payload starts with word, letters in any case.
bool StartsWithWord(const qmx::FrameReader &frame, int64_t pos, std::string_view word) {
    for (char c : word) {
        auto byte = frame.u8(pos++);
        if (!byte || std::toupper(*byte) != c) return false;
    }
    return true;
}

// The mode change that a segment makes before it is decoded: a reply of 220
// to 224 starts text; a "200 " line ends text (the server greets a new
// connection while the old one was left in text).
void EnterSegment(Mode &mode, const qmx::FrameReader &frame, int64_t offset) {
    if (mode == Mode::Command) {
        std::optional<int> number = LeadingNumber(frame, offset);
        if (number && *number >= 220 && *number <= 224) mode = Mode::Text;
    } else if (qmx::HasTextAt(frame, offset, "200 ") && qmx::EndsWithText(frame, offset, "\r\n")) {
        mode = Mode::Command;
    }
}

// The mode change after a segment is decoded: the terminating line of a
// text ends it.
void LeaveSegment(Mode &mode, const qmx::FrameReader &frame, int64_t offset) {
    if (mode == Mode::Text && qmx::EndsWithText(frame, offset, "\r\n.\r\n")) mode = Mode::Command;
}

// The detail line of a command or reply, written to text; false for none.
bool DescribeCommandOrReply(const qmx::FrameReader &frame, int64_t offset, qmx::TextBuilder &text) {
    if (qmx::HasTextAt(frame, offset, "211 ")) {
        char word[kWordLimit + 1];
        qmx::TextBuilder wordText(word);
        for (int64_t pos = offset + 4; auto byte = frame.u8(pos); ++pos) {
            if (*byte == ' ' || wordText.full()) break;
            wordText.push(static_cast<char>(*byte));
        }
        text.appendf(" group selected. estimated number of available articles is %s", word);
        return true;
    }
    if (StartsWithWord(frame, offset, "GROUP")) {
        text.append(" select group");
        return true;
    }
    if (StartsWithWord(frame, offset, "XOVER")) {
        text.append(" give group overview for specified articles");
        return true;
    }
    return false;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryNNTP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    if (!qmx::BeginPayloadSummary(result, reader, offset, "NNTP  empty message")) return PARSE_OK;
    EnterSegment(summaryMode, reader, offset);
    if (summaryMode == Mode::Text) {
        qmx::SetSummary(result, "NNTP  <DATA>");
    } else {
        qmx::TextBuilder text(result->summary);
        text.append("NNTP  ");
        qmx::AppendUntilCarriageReturn(text, reader, offset, kSummaryTextLimit, qmx::Unprintable::Keep);
    }
    LeaveSegment(summaryMode, reader, offset);
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsNNTP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kMaxDetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    int32_t payloadLength = reader.remaining(offset);
    *count = 0;
    if (payloadLength == 0) return PARSE_OK;
    EnterSegment(detailsMode, reader, offset);
    char line[QMX_TEXT_SIZE];
    qmx::TextBuilder text(line);
    bool described = true;
    if (detailsMode == Mode::Text)
        text.append("Text Data");
    else
        described = DescribeCommandOrReply(reader, offset, text);
    if (described) {
        qmx::LineBuilder builder(lines, kMaxDetailLines);
        builder.add(offset, payloadLength, "%s", line);
        *count = builder.count();
    }
    LeaveSegment(detailsMode, reader, offset);
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kNntp{"NNTP - Network News Transfer Protocol", QMX_LEVEL_APPLICATION,
                                            kNntpPort, QMX_KEYSPACE_TCP_PORT, kMaxDetailLines,
                                            QmxParseSummaryNNTP, QmxParseDetailsNNTP};
    return qmx::RegisterOnly(reg, kNntp);
}
