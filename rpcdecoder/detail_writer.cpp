// detail_writer.cpp - the sticky read-and-line writer of the RPC decoders.
#include "detail_writer.h"

#include <algorithm>

#include "text_payload.h"

namespace qmx::rpc {

namespace {
// The host keeps a line's byte length in 15 bits for highlighting.
constexpr int64_t kMaxHighlightLength = 32767;
} // namespace

LineText::LineText(std::string_view text) { TextBuilder(text_).append(text); }

DetailWriter::DetailWriter(const uint8_t *frame, int32_t frameLength, DetailLine **lines, int32_t limit,
                           ShortFrame onShortFrame)
    : xdr_(frame, frameLength), lines_(lines, limit), onShortFrame_(onShortFrame) {}

uint32_t DetailWriter::word(int64_t offset) {
    if (state_ != State::Going) return 0;
    auto value = xdr_.word(offset);
    if (!value) {
        shortFrame();
        return 0;
    }
    return *value;
}

XdrOpaque DetailWriter::opaque(int64_t offset) {
    if (state_ != State::Going) return {};
    auto item = xdr_.opaque(offset);
    if (!item) {
        shortFrame();
        return {};
    }
    return *item;
}

void DetailWriter::add(int64_t offset, int64_t length, const char *format, ...) {
    va_list args;
    va_start(args, format);
    addv(offset, length, format, args);
    va_end(args);
}

void DetailWriter::addv(int64_t offset, int64_t length, const char *format, va_list args) {
    if (!going()) return;
    int64_t room = offset >= 0 && offset <= xdr_.length() ? xdr_.length() - offset : 0;
    int64_t shown = std::clamp<int64_t>(length, 0, std::min(room, kMaxHighlightLength));
    int64_t at = std::clamp<int64_t>(offset, 0, xdr_.length());
    lines_.addv(static_cast<int32_t>(at), static_cast<int32_t>(shown), format, args);
}

ParseStatus DetailWriter::finish(int32_t *count) const {
    if (state_ == State::Rejected) {
        *count = 0;
        return PARSE_REJECTED;
    }
    *count = lines_.count();
    return PARSE_OK;
}

} // namespace qmx::rpc
