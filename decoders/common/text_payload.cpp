// text_payload.cpp - line scans and the bounded text builder of the text
// application decoders.
#include "text_payload.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace qmx {

namespace {
constexpr int32_t kLineTextLimit = QMX_TEXT_SIZE - 1;
}

TextBuilder::TextBuilder(char *buffer, size_t size) : buffer_(buffer), limit_(size > 0 ? size - 1 : 0) {
    if (size > 0) buffer_[0] = '\0';
}

void TextBuilder::append(std::string_view text) {
    for (char c : text) {
        if (full()) return;
        buffer_[length_++] = c;
    }
    buffer_[length_] = '\0';
}

void TextBuilder::appendf(const char *format, ...) {
    if (limit_ == 0) return;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer_ + length_, room() + 1, format, args);
    va_end(args);
    if (written > 0) length_ += std::min(static_cast<size_t>(written), room());
    buffer_[length_] = '\0';
}

void TextBuilder::push(char c) {
    if (full()) return;
    buffer_[length_++] = c;
    buffer_[length_] = '\0';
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

int32_t SplitAtCarriageReturns(const FrameReader &frame, int32_t offset, LineBuilder &lines,
                               Unprintable unprintable, bool coverPayload) {
    int32_t payloadLength = frame.remaining(offset);
    int64_t pos = offset;
    while (frame.has(pos, 1) && !lines.full()) {
        char text[QMX_TEXT_SIZE];
        TextBuilder builder(text);
        int32_t taken = AppendUntilCarriageReturn(builder, frame, pos, kLineTextLimit, unprintable);
        int64_t next = SkipLineEnds(frame, pos + taken);
        if (coverPayload)
            lines.add(offset, payloadLength, "%s", text);
        else
            lines.add(static_cast<int32_t>(pos), static_cast<int32_t>(next - pos), "%s", text);
        pos = next;
    }
    return lines.count() == 1 ? 0 : lines.count();
}

} // namespace qmx
