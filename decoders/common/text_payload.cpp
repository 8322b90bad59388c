// text_payload.cpp - line scans and the bounded text builder of the text
// application decoders.
#include "text_payload.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "zephrane/bounded_format.h"

namespace qmx {

TextBuilder::TextBuilder(char *buffer, size_t size) : buffer_(buffer), size_(buffer != nullptr ? size : 0) {
    terminate();
}

void TextBuilder::append(std::string_view text) {
    size_t n = std::min(text.size(), room());
    if (n != 0) std::memcpy(buffer_ + length_, text.data(), n);
    length_ += n;
    terminate();
}

void TextBuilder::appendf(const char *format, ...) {
    if (full()) return;
    va_list args;
    va_start(args, format);
    int written = zephrane::FormatTextV(buffer_ + length_, room() + 1, format, args);
    va_end(args);
    if (written > 0) length_ += std::min(static_cast<size_t>(written), room());
    terminate();
}

void TextBuilder::push(char c) {
    if (full()) return;
    buffer_[length_++] = c;
    terminate();
}

void TextBuilder::clear() {
    length_ = 0;
    terminate();
}

std::string_view TextUntil(const FrameReader &frame, int64_t pos, int32_t max, std::string_view ends) {
    std::string_view text = frame.text(pos, std::min<int64_t>(max, frame.remaining(pos)));
    for (char end : ends) text = text.substr(0, text.find(end));
    return text;
}

size_t PrintableRun(std::string_view text) {
    auto printable = [](char c) { return IsPrintable(static_cast<uint8_t>(c)); };
    return static_cast<size_t>(std::find_if_not(text.begin(), text.end(), printable) - text.begin());
}

int32_t AppendUntilCarriageReturn(TextBuilder &text, const FrameReader &frame, int64_t pos, int32_t max,
                                  Unprintable unprintable) {
    std::string_view line = TextUntil(frame, pos, max, "\r");
    if (unprintable == Unprintable::Keep) {
        text.append(line);
        return static_cast<int32_t>(line.size());
    }
    // Printable runs are appended whole, each byte between them as a dot.
    for (std::string_view rest = line; !rest.empty();) {
        size_t run = PrintableRun(rest);
        text.append(rest.substr(0, run));
        if (run == rest.size()) break;
        text.push('.');
        rest.remove_prefix(run + 1);
    }
    return static_cast<int32_t>(line.size());
}

int64_t SkipLineEnds(const FrameReader &frame, int64_t pos) {
    for (auto byte = frame.u8(pos); byte && (*byte == kCarriageReturn || *byte == kLineFeed); byte = frame.u8(pos))
        ++pos;
    return pos;
}

bool HasTextAt(const FrameReader &frame, int64_t pos, std::string_view text) {
    return frame.text(pos, static_cast<int64_t>(text.size())) == text;
}

bool EndsWithText(const FrameReader &frame, int64_t start, std::string_view text) {
    int64_t size = static_cast<int64_t>(text.size());
    int64_t available = frame.remaining(start);
    return available >= size && HasTextAt(frame, start + available - size, text);
}

bool BeginPayloadSummary(SummaryResult *result, const FrameReader &frame, int32_t offset, const char *emptyText) {
    BeginSummary(result, offset);
    result->headerLength = frame.remaining(offset);
    if (result->headerLength != 0) return true;
    SetSummary(result, "%s", emptyText);
    return false;
}

ParseStatus CheckPayloadDetails(const FrameReader &frame, int32_t offset, int32_t *count, int32_t need) {
    if (ParseStatus status = CheckDetailCapacity(count, need); status != PARSE_OK) return status;
    if (frame.remaining(offset) != 0) return PARSE_OK;
    *count = 0;
    return PARSE_REJECTED;
}

} // namespace qmx
