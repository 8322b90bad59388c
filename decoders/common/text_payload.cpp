// text_payload.cpp - line scans and the bounded text builder of the text
// application decoders.
#include "text_payload.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace qmx {

TextBuilder::TextBuilder(char *buffer, size_t size) : buffer_(buffer), size_(buffer != nullptr ? size : 0) {
    terminate();
}

void TextBuilder::append(std::string_view text) {
    for (char c : text) {
        if (full()) break;
        buffer_[length_++] = c;
    }
    terminate();
}

void TextBuilder::appendf(const char *format, ...) {
    if (full()) return;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer_ + length_, room() + 1, format, args);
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

int32_t AppendUntilCarriageReturn(TextBuilder &text, const FrameReader &frame, int64_t pos, int32_t max,
                                  Unprintable unprintable) {
    int32_t copied = 0;
    for (auto byte = frame.u8(pos); byte && *byte != kCarriageReturn && copied < max; byte = frame.u8(++pos)) {
        bool dot = unprintable == Unprintable::AsDot && !IsPrintable(*byte);
        text.push(dot ? '.' : static_cast<char>(*byte));
        ++copied;
    }
    return copied;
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
