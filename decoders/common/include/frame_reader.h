// frame_reader.h - bounds-checked reads of frame bytes for the decoders.
//
// Decoders never index a frame directly: every read goes through a
// FrameReader, which checks the captured length first, so a short or
// malformed frame cannot cause a read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qmx {

class FrameReader {
public:
    FrameReader(const uint8_t *frame, int32_t frameLength)
        : frame_(frame), length_(frame != nullptr && frameLength > 0 ? frameLength : 0) {}

    int32_t length() const { return length_; }

    // True when the n bytes starting at offset lie inside the frame.
    bool has(int64_t offset, int64_t n) const {
        return offset >= 0 && n >= 0 && offset <= length_ && n <= length_ - offset;
    }
    // Bytes from offset to the frame's end (0 when offset is outside).
    int32_t remaining(int64_t offset) const {
        return offset >= 0 && offset <= length_ ? static_cast<int32_t>(length_ - offset) : 0;
    }

    std::optional<uint8_t> u8(int64_t offset) const {
        if (!has(offset, 1)) return std::nullopt;
        return frame_[offset];
    }
    std::optional<uint16_t> u16be(int64_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return static_cast<uint16_t>(frame_[offset] << 8 | frame_[offset + 1]);
    }
    std::optional<uint32_t> u32be(int64_t offset) const {
        if (!has(offset, 4)) return std::nullopt;
        return static_cast<uint32_t>(frame_[offset]) << 24 |
               static_cast<uint32_t>(frame_[offset + 1]) << 16 |
               static_cast<uint32_t>(frame_[offset + 2]) << 8 |
               static_cast<uint32_t>(frame_[offset + 3]);
    }
    // The n bytes at offset, or an empty span when they do not all exist.
    std::span<const uint8_t> bytes(int64_t offset, int64_t n) const {
        if (!has(offset, n) || n == 0) return {};
        return {frame_ + offset, static_cast<size_t>(n)};
    }
    // From offset to the end of the frame (empty when offset is outside).
    std::span<const uint8_t> rest(int64_t offset) const { return bytes(offset, remaining(offset)); }
    std::string_view text(int64_t offset, int64_t n) const {
        auto b = bytes(offset, n);
        return {reinterpret_cast<const char *>(b.data()), b.size()};
    }

private:
    const uint8_t *frame_;
    int32_t length_;
};

} // namespace qmx
