// ring_reader.cpp - TakeRecord over the shared ring.
#include "ring_reader.h"

#include <atomic>
#include <cstring>

namespace pktlink {
namespace {

using sniffer::kFirstRecordOffset;
using sniffer::kMaxFrameBytes;
using sniffer::kRecordHeaderSize;
using sniffer::kRecordLengthOffset;
using sniffer::RingHeader;

RingHeader &Header(std::span<uint8_t> ring) { return *reinterpret_cast<RingHeader *>(ring.data()); }

std::atomic_ref<uint32_t> Word(uint32_t &word) { return std::atomic_ref<uint32_t>(word); }

// The length field of the record at offset, if its header lies in the ring.
bool RecordLength(std::span<uint8_t> ring, uint32_t offset, uint32_t *length) {
    if (offset < kFirstRecordOffset || uint64_t{offset} + kRecordHeaderSize > ring.size()) return false;
    std::memcpy(length, ring.data() + offset + kRecordLengthOffset, sizeof *length);
    return true;
}

} // namespace

uint32_t PendingRecords(std::span<uint8_t> ring) {
    return Word(Header(ring).pending).load(std::memory_order_acquire);
}

int TakeRecord(std::span<uint8_t> ring, RecordBuffer &buffer, uint32_t *size) {
    if (ring.size() < kFirstRecordOffset + kRecordHeaderSize) return kRingDamaged;
    RingHeader &header = Header(ring);
    if (PendingRecords(ring) == 0) return kNonePending;

    const uint32_t baseUser = header.baseUser;
    const uint32_t baseDriver = header.baseDriver;
    uint32_t offset = Word(header.readUser).load(std::memory_order_relaxed) - baseUser;
    uint32_t length = 0;
    if (!RecordLength(ring, offset, &length)) return kRingDamaged;
    if (length == sniffer::kWrapMarker) {
        Word(header.readDriver).store(baseDriver + kFirstRecordOffset, std::memory_order_release);
        Word(header.readUser).store(baseUser + kFirstRecordOffset, std::memory_order_relaxed);
        offset = kFirstRecordOffset;
        // A marker at the first record position would send the reader round for ever.
        if (!RecordLength(ring, offset, &length) || length == sniffer::kWrapMarker) return kRingDamaged;
    }
    const uint64_t recordSize = uint64_t{kRecordHeaderSize} + length;
    if (offset + recordSize > ring.size()) return kRingDamaged;

    if (length <= kMaxFrameBytes) {
        std::memcpy(buffer.data(), ring.data() + offset, recordSize);
        *size = static_cast<uint32_t>(recordSize);
    } else {
        std::memcpy(buffer.data(), ring.data() + offset, kRecordHeaderSize);
        *size = kRecordHeaderSize;
    }
    // The copy carries the length that was checked, not a second reading of
    // the ring's word, which the service may have changed in between.
    std::memcpy(buffer.data() + kRecordLengthOffset, &length, sizeof length);
    // The service may reuse the record's bytes once readDriver has moved past them.
    const uint32_t next = offset + static_cast<uint32_t>(recordSize);
    Word(header.readUser).store(baseUser + next, std::memory_order_relaxed);
    Word(header.readDriver).store(baseDriver + next, std::memory_order_release);
    Word(header.pending).fetch_sub(1, std::memory_order_acq_rel);
    return kRecordTaken;
}

} // namespace pktlink
