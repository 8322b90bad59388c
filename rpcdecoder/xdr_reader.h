// xdr_reader.h - XDR reads over a captured frame: 32-bit big-endian words
// and counted opaque data or strings (a length word, then the bytes padded
// to a multiple of 4). Every read is bounds-checked by FrameReader, so a
// length taken from the message can never lead a read past the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "frame_reader.h"

namespace qmx::rpc {

// The bytes an XDR item of n bytes takes on the wire: n rounded up to 4.
constexpr int64_t PaddedLength(int64_t n) { return n % 4 == 0 ? n : (n / 4 + 1) * 4; }

// A counted item as found in the frame.
struct XdrOpaque {
    int64_t lengthOffset = 0; // frame offset of the length word
    uint32_t length = 0;      // the length word as sent
    std::string_view text;    // the bytes present in the frame, at most length

    int64_t dataOffset() const { return lengthOffset + 4; }
    int64_t padded() const { return PaddedLength(length); }
    // Frame offset of the word after the item.
    int64_t end() const { return dataOffset() + padded(); }
};

class XdrReader {
public:
    XdrReader(const uint8_t *frame, int32_t frameLength) : frame_(frame, frameLength) {}

    int32_t length() const { return frame_.length(); }
    bool has(int64_t offset, int64_t n) const { return frame_.has(offset, n); }

    std::optional<uint32_t> word(int64_t offset) const { return frame_.u32be(offset); }

    // The item whose length word is at offset; its text is cut at the frame's
    // end. Empty when the length word itself is not in the frame.
    std::optional<XdrOpaque> opaque(int64_t offset) const {
        auto length = word(offset);
        if (!length) return std::nullopt;
        XdrOpaque item;
        item.lengthOffset = offset;
        item.length = *length;
        int64_t present = frame_.remaining(offset + 4);
        item.text = frame_.text(offset + 4, *length < present ? *length : present);
        return item;
    }

    std::span<const uint8_t> bytes(int64_t offset, int64_t n) const { return frame_.bytes(offset, n); }

private:
    FrameReader frame_;
};

} // namespace qmx::rpc
