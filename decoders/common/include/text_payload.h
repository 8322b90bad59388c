// text_payload.h - scans of the text payloads that the application decoders
// show: where a line ends, skipping line ends, prefix and suffix tests, and
// a bounded text builder for summaries and detail lines. Every read goes
// through a FrameReader, so no scan runs past the end of the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decoder_support.h"
#include "frame_reader.h"

namespace qmx {

inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kLineFeed = 0x0A;

// A character code from 32 to 126.
inline bool IsPrintable(uint8_t byte) { return byte >= 32 && byte <= 126; }

// Builds a NUL-terminated text of at most size - 1 characters in a caller's
// buffer; whatever does not fit is cut off.
class TextBuilder {
public:
    TextBuilder(char *buffer, size_t size);
    template <size_t N>
    explicit TextBuilder(char (&buffer)[N]) : TextBuilder(buffer, N) {}

    void append(std::string_view text);
    void appendf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void push(char c);

    size_t length() const { return length_; }
    // Characters that still fit.
    size_t room() const { return limit_ - length_; }
    bool full() const { return length_ >= limit_; }

private:
    char *buffer_;
    size_t limit_;
    size_t length_ = 0;
};

// What a copy does with a byte that is not printable.
enum class Unprintable { Keep, AsDot };

// Appends the bytes from pos up to the first carriage return or the frame's
// end, at most max bytes; returns how many bytes were copied.
int32_t AppendUntilCarriageReturn(TextBuilder &text, const FrameReader &frame, int64_t pos, int32_t max,
                                  Unprintable unprintable);

// The position after every carriage return and line feed that follow pos.
int64_t SkipLineEnds(const FrameReader &frame, int64_t pos);

// True when the bytes at pos spell text.
bool HasTextAt(const FrameReader &frame, int64_t pos, std::string_view text);

// True when the payload from start to the frame's end ends in text.
bool EndsWithText(const FrameReader &frame, int64_t start, std::string_view text);

// Splits the payload from offset at carriage returns into detail lines, as
// the mail decoders show them: each line takes the bytes before the next
// carriage return, at most 255, then every carriage return and line feed
// that follows. A line covers its own bytes and line ends, or with
// coverPayload the whole payload. Returns the count to report: the number
// of lines, but 0 for a single line (the summary shows that one).
int32_t SplitAtCarriageReturns(const FrameReader &frame, int32_t offset, LineBuilder &lines,
                               Unprintable unprintable, bool coverPayload);

} // namespace qmx
