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
    // Starts the text again, empty.
    void clear();

    size_t length() const { return length_; }
    // Characters that still fit.
    size_t room() const { return limit() - length_; }
    bool full() const { return length_ >= limit(); }

private:
    size_t limit() const { return size_ > 0 ? size_ - 1 : 0; }
    void terminate() {
        if (size_ > 0) buffer_[length_] = '\0';
    }

    char *buffer_;
    size_t size_;
    size_t length_ = 0;
};

// What a copy does with a byte that is not printable.
enum class Unprintable { Keep, AsDot };

// The text from pos up to the first of the characters in ends or the
// frame's end, at most max bytes (each end is found with one memchr).
std::string_view TextUntil(const FrameReader &frame, int64_t pos, int32_t max, std::string_view ends);

// How many printable characters text starts with.
size_t PrintableRun(std::string_view text);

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

// Starts the summary of a layer that takes the rest of the frame: clears the
// record and sets its offset and headerLength. For an empty payload it also
// sets emptyText as the summary and returns false; true when there is a
// payload to describe.
bool BeginPayloadSummary(SummaryResult *result, const FrameReader &frame, int32_t offset, const char *emptyText);

// The first steps of a details entry that has nothing to show for an empty
// payload: the capacity test, then PARSE_REJECTED with *count 0 when the
// payload is empty. PARSE_OK means go on.
ParseStatus CheckPayloadDetails(const FrameReader &frame, int32_t offset, int32_t *count, int32_t need);

} // namespace qmx
