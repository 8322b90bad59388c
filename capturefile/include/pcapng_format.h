// pcapng_format.h - the blocks of the pcapng capture format that this suite
// reads and writes: section headers, interface descriptions, enhanced and
// simple packet blocks. Every block is (type, total length, body, total
// length again), padded to 32 bits, in the byte order its section header
// announces.
#pragma once

#include <cstdint>
#include <span>

namespace qmx {

inline constexpr uint32_t kPcapngSectionHeader = 0x0A0D0D0A;
inline constexpr uint32_t kPcapngInterface = 1;
inline constexpr uint32_t kPcapngSimplePacket = 3;
inline constexpr uint32_t kPcapngEnhancedPacket = 6;
inline constexpr uint32_t kPcapngByteOrderMagic = 0x1A2B3C4D;
// Block type, total length; the total length again closes the block.
inline constexpr uint32_t kPcapngBlockOverhead = 12;
inline constexpr uint32_t kPcapngEnhancedFields = 20; // interface, time high, time low, captured, original
// More interfaces than this in one section are taken for a damaged file.
inline constexpr uint32_t kPcapngMaxInterfaces = 4096;

inline constexpr uint32_t PcapngPadded(uint32_t n) { return (n + 3u) & ~3u; }

// What an interface description says about the frames of its interface.
struct PcapngInterface {
    uint16_t linkType = 0;
    uint32_t snapLength = 0;          // 0: no limit
    uint64_t unitsPerSecond = 1000000; // if_tsresol; microseconds unless told otherwise
    int64_t offsetSeconds = 0;         // if_tsoffset
    bool resolutionSupported = true;   // false: a resolution finer than 64 bits count
};

// Parses the body of an interface description (after type and length, up
// to the closing length), fields in the section's byte order. false when
// the body is shorter than its fixed fields.
bool ParsePcapngInterface(std::span<const uint8_t> body, bool swapped, PcapngInterface *out);

// A time stamp of `units` in the interface's resolution as seconds since
// 1970 and the milliseconds within that second.
void PcapngTime(const PcapngInterface &interface, uint64_t units, int64_t *seconds, uint32_t *milliseconds);

} // namespace qmx
