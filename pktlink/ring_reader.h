// ring_reader.h - the library's side of the frame ring: taking the oldest
// record into the reader thread's record buffer.
//
// The ring lives in memory the service writes, so every position and length
// read from it is checked against the mapping before it is used.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sniffer_protocol.h"

namespace pktlink {

using RecordBuffer = std::array<uint8_t, sniffer::kRecordBufferSize>;

enum TakeResult : int {
    kRecordTaken = 0,
    kNonePending = -1,
    kRingDamaged = -2, // a position or length outside the ring: nothing more can be taken
};

// The ring's words as the library reads them: `ring` is the mapping from
// the ring's header to the end of the shared region.
uint32_t PendingRecords(std::span<uint8_t> ring);

// Takes the oldest record. A wrap marker at the read position sends the
// read position back to the first record position first. A record of at
// most kMaxFrameBytes is copied whole into buffer and *size becomes 20 +
// its length; a longer one is not copied (only its header) and *size is 20.
// The read positions move past the record and pending drops by one.
int TakeRecord(std::span<uint8_t> ring, RecordBuffer &buffer, uint32_t *size);

} // namespace pktlink
