// tcp_records.h - ONC RPC over TCP: the record mark that precedes each
// record (last-fragment bit and 31-bit length), how the layers of a segment
// that holds several records hand on to each other, and the memory of
// records that continue in a later segment.
//
// Threads: none of its own; the host serialises every call into the plug-in.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qmx_parser.h"

namespace qmx::rpc {

inline constexpr int32_t kRecordMarkLength = 4;
inline constexpr uint32_t kLastFragmentBit = 0x80000000u;

// True when the host prepared the result of this keyless decoder with the
// keys of a TCP layer below it (service port, other port under "TCP Port").
bool CameOverTcp(const SummaryResult &prepared);

// Hands the bytes after this layer back to the RPC decoder: the next record
// of the segment is keyed in the RPC declaration's own key space.
void HandOnToNextRecord(SummaryResult *result);

// Per TCP port pair, how many bytes of a record are still to come. The two
// directions of a connection share their port pair, and nothing tells them
// apart at this layer; a small table, the oldest entry replaced when full.
class RecordContinuations {
public:
    static constexpr size_t kCapacity = 64;

    // The record now being decoded on this pair needs missing more bytes.
    void Expect(uint16_t service, uint16_t other, uint32_t missing);
    // How many of the available bytes at a segment's start continue a
    // record on this pair (0 for none); they are counted as arrived.
    uint32_t Take(uint16_t service, uint16_t other, uint32_t available);

private:
    struct Entry {
        uint16_t service = 0;
        uint16_t other = 0;
        uint32_t missing = 0;
    };
    std::array<Entry, kCapacity> entries_{};
    size_t nextSlot_ = 0;
};

RecordContinuations &TheContinuations();

} // namespace qmx::rpc
