// detail_writer.h - the detail-line writer of the RPC decoders: XDR reads and
// line building in one object whose failure is sticky.
//
// A walk over a message reads fields and adds lines in a straight line of
// code. The first read that falls outside the frame ends the walk: the RPC
// layer then rejects the layer (ShortFrame::Reject), a program layer keeps
// the lines made so far (ShortFrame::Stop). After that, or once the line
// budget is used up, reads return 0 and adds do nothing, so the code after a
// failure needs no checks of its own; loops test going().
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "decoder_support.h"
#include "xdr_reader.h"

namespace qmx::rpc {

enum class ShortFrame { Reject, Stop };

// A NUL-terminated copy of frame text for a "%s", cut at what a detail line
// can show; frame bytes are never used as a format.
struct LineText {
    explicit LineText(std::string_view text);
    const char *c_str() const { return text_; }

private:
    char text_[QMX_TEXT_SIZE];
};

class DetailWriter {
public:
    DetailWriter(const uint8_t *frame, int32_t frameLength, DetailLine **lines, int32_t limit,
                 ShortFrame onShortFrame);

    const XdrReader &xdr() const { return xdr_; }
    int32_t frameLength() const { return xdr_.length(); }

    // The word at offset; outside the frame the walk ends and 0 is returned.
    uint32_t word(int64_t offset);
    // The counted item whose length word is at offset (see XdrReader).
    XdrOpaque opaque(int64_t offset);

    // Adds a line; its length is cut to the frame's end and to what the
    // host's byte highlighting stores (15 bits).
    void add(int64_t offset, int64_t length, const char *format, ...)
        __attribute__((format(printf, 4, 5)));
    void addv(int64_t offset, int64_t length, const char *format, va_list args);

    // Ends the walk: reject() discards every line, stop() keeps them. Once
    // ended, a walk stays as it ended.
    void reject() {
        if (state_ == State::Going) state_ = State::Rejected;
    }
    void stop() {
        if (state_ == State::Going) state_ = State::Stopped;
    }
    void shortFrame() { onShortFrame_ == ShortFrame::Reject ? reject() : stop(); }

    // True while reads and lines still count: not ended, and lines left.
    bool going() const { return state_ == State::Going && !lines_.full(); }
    bool rejected() const { return state_ == State::Rejected; }
    int32_t linesLeft() const { return lines_.left(); }
    int32_t lineCount() const { return lines_.count(); }

    // The details status, with *count set to the lines kept.
    ParseStatus finish(int32_t *count) const;

private:
    enum class State { Going, Stopped, Rejected };
    XdrReader xdr_;
    LineBuilder lines_;
    ShortFrame onShortFrame_;
    State state_ = State::Going;
};

} // namespace qmx::rpc
