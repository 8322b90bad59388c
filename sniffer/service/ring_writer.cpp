// ring_writer.cpp - placing records in the frame ring.
#include "ring_writer.h"

#include <atomic>
#include <cassert>
#include <cstring>

namespace sniffer {

RingWriter::RingWriter(std::span<uint8_t> region, uint32_t driverBase)
    : region_(region), driverBase_(driverBase) {
    assert(region.size() >= kMinRegionSize);
    assert(uint64_t{driverBase} + region.size() < (uint64_t{1} << 32));
    RingHeader &h = header();
    h.pending = 0;
    h.readDriver = driverBase_ + kFirstRecordOffset;
    h.writeDriver = driverBase_ + kFirstRecordOffset;
    h.readUser = kFirstRecordOffset;
    h.baseDriver = driverBase_;
    h.baseUser = 0;
}

RingHeader &RingWriter::header() const { return *reinterpret_cast<RingHeader *>(region_.data()); }

uint32_t RingWriter::pending() const {
    return std::atomic_ref<uint32_t>(header().pending).load(std::memory_order_acquire);
}

std::optional<RingWriter::Placement> RingWriter::Place(uint32_t recordSize) const {
    const uint32_t size = static_cast<uint32_t>(region_.size());
    // A record must end early enough that the next record's header (or a
    // wrap marker) still fits behind it.
    const uint32_t limit = size - kRecordHeaderSize;
    const uint32_t readDriver =
        std::atomic_ref<uint32_t>(header().readDriver).load(std::memory_order_acquire);
    const uint32_t read = readDriver - driverBase_;
    if (readDriver < driverBase_ || read < kFirstRecordOffset || read > limit) return std::nullopt;

    const uint32_t write = writeOffset_;
    if (read <= write) {
        // Free: from the write position to the limit, and from the first
        // record position up to (not onto) the read position. read == write
        // means empty: the write position never catches up with the read
        // position from behind.
        if (write + recordSize <= limit) return Placement{write, false};
        if (kFirstRecordOffset + recordSize < read) return Placement{kFirstRecordOffset, true};
        return std::nullopt;
    }
    // The reader has yet to reach the wrap marker: free up to the read position.
    if (write + recordSize < read) return Placement{write, false};
    return std::nullopt;
}

bool RingWriter::HasRoom(uint32_t frameLength) const {
    return frameLength != 0 && frameLength <= kMaxFrameBytes &&
           Place(kRecordHeaderSize + frameLength).has_value();
}

bool RingWriter::Append(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame) {
    // An empty record would read as the wrap marker.
    if (frame.empty() || frame.size() > kMaxFrameBytes) return false;
    const uint32_t length = static_cast<uint32_t>(frame.size());
    const uint32_t recordSize = kRecordHeaderSize + length;
    std::optional<Placement> place = Place(recordSize);
    if (!place) return false;

    uint8_t *base = region_.data();
    if (place->wraps) {
        const uint32_t marker = kWrapMarker;
        std::memcpy(base + writeOffset_ + kRecordLengthOffset, &marker, sizeof marker);
    }
    const RingRecordHeader record{sequence, 0, timestamp, 0, length};
    std::memcpy(base + place->offset, &record, sizeof record);
    std::memcpy(base + place->offset + kRecordHeaderSize, frame.data(), length);

    writeOffset_ = place->offset + recordSize;
    std::atomic_ref<uint32_t>(header().writeDriver).store(driverBase_ + writeOffset_, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(header().pending).fetch_add(1, std::memory_order_acq_rel);
    return true;
}

} // namespace sniffer
