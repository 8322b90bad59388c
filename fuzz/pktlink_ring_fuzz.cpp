// pktlink_ring_fuzz.cpp - fuzz target: the shared frame ring between the
// capture service and pktlink, from both sides.
//
// The input is read twice. First as a ring's memory as the library finds
// it: pktlink's reader takes records from it until it is empty or damaged.
// Then as a script of steps on a fresh ring: the service appends frames,
// the library takes records, and either side's words or record bytes are
// overwritten with values from the input, as a faulty peer would leave
// them. While nothing was overwritten, the records come out as the frames
// went in.
#include <cstring>
#include <deque>
#include <vector>

#include "fuzz_support.h"
#include "ring_reader.h"
#include "ring_writer.h"

namespace {

using zephrane::fuzz::Require;

// Takes as many records as a reader thread would before it sleeps again,
// bounded: a ring whose records lead round in a circle never empties.
constexpr int kTakeLimit = 4096;

// The record buffer's header and frame, as the reader thread hands them on.
void CheckTaken(const pktlink::RecordBuffer &buffer, uint32_t size) {
    Require(size >= sniffer::kRecordHeaderSize && size <= buffer.size(), "a record size outside the buffer");
    sniffer::RingRecordHeader record;
    std::memcpy(&record, buffer.data(), sizeof record);
    if (size == sniffer::kRecordHeaderSize) return; // an over-long record, skipped by the reader
    Require(record.length == size - sniffer::kRecordHeaderSize, "a record whose length is not the bytes taken");
}

// A region with the alignment the ring's atomic words need.
struct Region {
    explicit Region(size_t bytes) : words((bytes + 3) / 4) {}
    std::span<uint8_t> bytes() { return {reinterpret_cast<uint8_t *>(words.data()), words.size() * 4}; }
    std::vector<uint32_t> words;
};

void TakeFromImage(std::span<const uint8_t> image) {
    Region region(image.size());
    std::copy(image.begin(), image.end(), region.bytes().begin());
    std::span<uint8_t> ring = region.bytes().first(image.size());
    pktlink::RecordBuffer buffer;
    uint32_t size = 0;
    for (int n = 0; n < kTakeLimit && pktlink::TakeRecord(ring, buffer, &size) == pktlink::kRecordTaken; ++n)
        CheckTaken(buffer, size);
}

// Reads the script's bytes in order; zero once they run out.
struct Script {
    std::span<const uint8_t> rest;
    bool done() const { return rest.empty(); }
    uint32_t take(size_t n) {
        uint32_t value = 0;
        for (size_t i = 0; i < n && !rest.empty(); ++i) {
            value = value << 8 | rest[0];
            rest = rest.subspan(1);
        }
        return value;
    }
};

void RunScript(std::span<const uint8_t> input) {
    Script script{input};
    Region region(sniffer::RingWriter::kMinRegionSize + 16 * script.take(1));
    std::span<uint8_t> ring = region.bytes();
    sniffer::RingWriter writer(ring, 0x10000000);
    std::deque<std::vector<uint8_t>> expected;
    bool tampered = false;
    uint32_t sequence = 0;
    pktlink::RecordBuffer buffer;
    while (!script.done()) {
        switch (script.take(1) % 4) {
        case 0: { // the service appends a frame
            std::vector<uint8_t> frame(script.take(2) % (sniffer::kMaxFrameBytes + 2));
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(sequence + i);
            const bool room = writer.HasRoom(static_cast<uint32_t>(frame.size()));
            ++sequence;
            const bool appended = writer.Append(sequence, sequence * 10, frame);
            Require(room == appended || tampered, "HasRoom disagrees with Append");
            if (appended) expected.push_back(frame);
            break;
        }
        case 1: { // the library takes a record
            uint32_t size = 0;
            const int taken = pktlink::TakeRecord(ring, buffer, &size);
            if (taken == pktlink::kRecordTaken) CheckTaken(buffer, size);
            if (tampered) break;
            Require((taken == pktlink::kRecordTaken) == !expected.empty(), "a ring that loses or invents records");
            if (taken != pktlink::kRecordTaken) break;
            Require(std::equal(buffer.begin() + sniffer::kRecordHeaderSize, buffer.begin() + size,
                               expected.front().begin(), expected.front().end()),
                    "a record taken differs from the frame appended");
            expected.pop_front();
            break;
        }
        case 2: { // a header word overwritten
            const uint32_t word = script.take(1) % (sizeof(sniffer::RingHeader) / 4);
            const uint32_t value = script.take(4);
            std::memcpy(ring.data() + 4 * word, &value, sizeof value);
            tampered = true;
            break;
        }
        case 3: { // a byte of the records overwritten
            const uint32_t at = script.take(2) % ring.size();
            ring[at] = static_cast<uint8_t>(script.take(1));
            tampered = true;
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TakeFromImage({data, size});
    RunScript({data, size});
    return 0;
}
