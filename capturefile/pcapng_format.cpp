// pcapng_format.cpp - interface description options and time stamps of the
// pcapng format.
#include "pcapng_format.h"

#include <algorithm>

#include "capture_file.h"

namespace qmx {

namespace {

constexpr uint16_t kOptionEnd = 0;
constexpr uint16_t kOptionTimeResolution = 9;
constexpr uint16_t kOptionTimeOffset = 14;
// Seconds beyond this are far outside any time stamp a frame can carry; the
// bound keeps later arithmetic clear of overflow.
constexpr int64_t kSecondsLimit = int64_t{1} << 40;

struct Fields {
    std::span<const uint8_t> bytes;
    bool swapped;
    uint16_t u16(size_t at) const {
        uint16_t v = LoadLe16(bytes.data() + at);
        return swapped ? __builtin_bswap16(v) : v;
    }
    uint32_t u32(size_t at) const {
        uint32_t v = LoadLe32(bytes.data() + at);
        return swapped ? __builtin_bswap32(v) : v;
    }
    uint64_t u64(size_t at) const {
        uint64_t first = u32(at), second = u32(at + 4);
        return swapped ? first << 32 | second : second << 32 | first;
    }
};

// 10^exponent or 2^exponent units per second; false when that exceeds 64 bits.
bool UnitsPerSecond(uint8_t resolution, uint64_t *units) {
    unsigned exponent = resolution & 0x7Fu;
    if (resolution & 0x80u) {
        if (exponent > 63) return false;
        *units = uint64_t{1} << exponent;
        return true;
    }
    if (exponent > 19) return false;
    uint64_t value = 1;
    for (unsigned i = 0; i < exponent; ++i) value *= 10;
    *units = value;
    return true;
}

} // namespace

bool ParsePcapngInterface(std::span<const uint8_t> body, bool swapped, PcapngInterface *out) {
    if (body.size() < 8) return false;
    Fields fields{body, swapped};
    *out = PcapngInterface{};
    out->linkType = fields.u16(0);
    out->snapLength = fields.u32(4);
    // Options: code, length, value padded to 32 bits; the end option or the
    // end of the body closes the list.
    size_t at = 8;
    while (at + 4 <= body.size()) {
        uint16_t code = fields.u16(at), length = fields.u16(at + 2);
        size_t value = at + 4;
        if (code == kOptionEnd || value + length > body.size()) break;
        if (code == kOptionTimeResolution && length >= 1)
            out->resolutionSupported = UnitsPerSecond(body[value], &out->unitsPerSecond);
        else if (code == kOptionTimeOffset && length >= 8)
            out->offsetSeconds = std::clamp(static_cast<int64_t>(fields.u64(value)), -kSecondsLimit, kSecondsLimit);
        at = value + PcapngPadded(length);
    }
    return true;
}

void PcapngTime(const PcapngInterface &interface, uint64_t units, int64_t *seconds, uint32_t *milliseconds) {
    const uint64_t perSecond = interface.unitsPerSecond;
    uint64_t whole = units / perSecond;
    unsigned __int128 rest = units % perSecond;
    *milliseconds = static_cast<uint32_t>(rest * 1000 / perSecond);
    *seconds = std::clamp(static_cast<int64_t>(std::min<uint64_t>(whole, kSecondsLimit)) + interface.offsetSeconds,
                          -kSecondsLimit, kSecondsLimit);
}

} // namespace qmx
