// ring_writer.h - the service's side of the frame ring: lays the ring out in
// the shared region and appends records at the write position, with the
// wrap marker where a record does not fit before the end of the region.
//
// Only the service writes records and the write position; only the library
// moves the read position. `pending` is the one word both change, each with
// an atomic read-modify-write. A record becomes visible to the library when
// `pending` is raised (release), after all its bytes are written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sniffer_protocol.h"

namespace sniffer {

class RingWriter {
public:
    // The smallest region: the header and two records of the longest frame.
    static constexpr uint32_t kMinRegionSize =
        kRingHeaderSize + 2 * (kRecordHeaderSize + kMaxFrameBytes) + kRecordHeaderSize;

    // Lays out an empty ring over `region`, whose addresses in the service's
    // space start at driverBase; the library's space starts at 0 (the start
    // of its mapping). region.size() must be at least kMinRegionSize and
    // driverBase + region.size() must stay below 2^32.
    RingWriter(std::span<uint8_t> region, uint32_t driverBase);

    // True when a frame of that many bytes would be written now.
    bool HasRoom(uint32_t frameLength) const;

    // Appends a record of 1 to kMaxFrameBytes frame bytes; false, with
    // nothing written, when it would reach the read position (the ring is
    // full) or when the read position the library left is not a position of
    // this ring.
    bool Append(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame);

    uint32_t pending() const;

private:
    struct Placement {
        uint32_t offset;
        bool wraps; // a wrap marker goes at the current write position first
    };
    std::optional<Placement> Place(uint32_t recordSize) const;
    RingHeader &header() const;

    std::span<uint8_t> region_;
    uint32_t driverBase_;
    uint32_t writeOffset_ = kFirstRecordOffset;
};

} // namespace sniffer
