// pcap_segments.cpp - reading a pcap file's segments on helper threads and
// handing their matching frames out in order.
#include "pcap_segments.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qmx::dump {

namespace {

// Measured on 44 MB (1 % kept): 256 KiB segments, eight of them in hand and
// four helpers were faster than 128 KiB, 512 KiB or 1 MiB segments, six or
// twelve in hand, or three, five or six helpers; larger buffers cost more page
// faults than their fewer hand-overs save.
constexpr int64_t kSegmentBytes = 256 * 1024;
// Read beyond a segment's end: its last record ends there, and the next
// segment's first record starts within it, unless records are longer.
constexpr size_t kSlack = 64 * 1024;
// Segments read ahead of the calling thread at most: memory stays at
// their buffers (2.5 MiB) whatever the file's size.
constexpr size_t kSlots = 8;
constexpr unsigned kMostHelpers = 4;
// Plausible records in a row taken for a segment's first record.
constexpr int kChain = 4;

struct Kept {
    uint32_t index; // the record's place in its segment, from 0
    CaptureFrame frame;
};

struct Segment {
    std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(kSegmentBytes + kSlack);
    int64_t begin = 0;   // the file offset of bytes[0]
    size_t size = 0;     // bytes read
    int64_t start = -1;  // the offset the walk started at; -1: no record found
    int64_t exit = 0;    // where the walk stopped
    bool complete = false; // whole records up to the segment's end
    uint32_t records = 0;
    std::vector<Kept> kept;
    bool ready = false;  // guarded by the lock
};

// Walks the segment's records from the offset from, keeping those that match.
void Walk(const CaptureReader &reader, const PacketFilter &filter, Segment &s, int64_t from) {
    s.kept.clear();
    s.records = 0;
    s.start = from;
    s.complete = false;
    const int64_t end = s.begin + kSegmentBytes;
    // Outside what was read when the record before it was longer than the
    // slack, or the file shrank between two reads: the reader goes on there.
    if (from < s.begin || from > s.begin + static_cast<int64_t>(s.size)) {
        s.exit = from;
        return;
    }
    size_t at = static_cast<size_t>(from - s.begin);
    while (s.begin + static_cast<int64_t>(at) < end) {
        CaptureFrame frame;
        const size_t n = reader.PcapRecordFrame({s.bytes.get() + at, s.size - at}, &frame);
        if (n == 0) break;
        frame.offset = s.begin + static_cast<int64_t>(at);
        if (filter.Matches(frame.data, frame.storedLength)) s.kept.push_back({s.records, frame});
        ++s.records;
        at += n;
    }
    s.exit = s.begin + static_cast<int64_t>(at);
    s.complete = s.exit >= end;
}

// The offset of the first place in the segment's slack where a chain of
// plausible records starts; -1 when there is none.
int64_t FirstRecord(const CaptureReader &reader, const Segment &s) {
    const size_t limit = std::min(kSlack, s.size);
    for (size_t o = 0; o < limit; ++o) {
        size_t p = o;
        int chained = 0;
        for (; chained < kChain; ++chained) {
            const std::span<const uint8_t> rest(s.bytes.get() + p, s.size - p);
            CaptureFrame frame;
            const size_t n = reader.PlausiblePcapRecord(rest) ? reader.PcapRecordFrame(rest, &frame) : 0;
            if (n == 0) break;
            p += n;
        }
        if (chained == kChain) return s.begin + static_cast<int64_t>(o);
    }
    return -1;
}

class SegmentReading {
public:
    SegmentReading(const CaptureReader &reader, const PacketFilter &filter)
        : reader_(reader), filter_(filter), first_(reader.firstRecordOffset()),
          count_(static_cast<size_t>((reader.fileSize() - first_ + kSegmentBytes - 1) / kSegmentBytes)),
          slots_(kSlots) {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned helpers = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostHelpers);
        for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Help(); });
    }
    ~SegmentReading() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        for (std::thread &helper : helpers_) helper.join();
    }
    SegmentReading(const SegmentReading &) = delete;
    SegmentReading &operator=(const SegmentReading &) = delete;

    SegmentsEnd HandOut(const FrameVisitor &visit, const SegmentPassed &passed, const std::atomic<bool> *stop) {
        SegmentsEnd end{first_, 1};
        for (size_t k = 0; k < count_; ++k) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
            Segment &s = slots_[k % kSlots];
            {
                std::unique_lock<std::mutex> guard(lock_);
                changed_.wait(guard, [&] { return s.ready; });
            }
            // The helper's walk counts only when it started where the walk
            // before it ended; else the segment is walked again from there.
            if (s.start != end.offset) Walk(reader_, filter_, s, end.offset);
            for (Kept &kept : s.kept) {
                kept.frame.sequence = end.number + kept.index;
                visit(kept.frame);
            }
            end.number += s.records;
            end.offset = s.exit;
            passed(end.offset, s.records);
            const bool complete = s.complete;
            {
                std::lock_guard<std::mutex> guard(lock_);
                s.ready = false;
                released_ = k + 1;
            }
            changed_.notify_all();
            if (!complete) break;
        }
        return end;
    }

private:
    void Help() {
        for (;;) {
            size_t k;
            Segment *s;
            {
                std::unique_lock<std::mutex> guard(lock_);
                if (ending_ || next_ >= count_) return;
                k = next_++;
                changed_.wait(guard, [&] { return ending_ || k < released_ + kSlots; });
                if (ending_) return;
                s = &slots_[k % kSlots];
            }
            s->begin = first_ + static_cast<int64_t>(k) * kSegmentBytes;
            s->size = reader_.ReadBytesAt(s->begin, {s->bytes.get(), kSegmentBytes + kSlack});
            const int64_t start = k == 0 ? s->begin : FirstRecord(reader_, *s);
            if (start >= 0) {
                Walk(reader_, filter_, *s, start);
            } else {
                s->start = -1;
                s->complete = false;
            }
            {
                std::lock_guard<std::mutex> guard(lock_);
                s->ready = true;
            }
            changed_.notify_all();
        }
    }

    const CaptureReader &reader_;
    const PacketFilter &filter_;
    const int64_t first_;
    const size_t count_;
    std::vector<Segment> slots_;
    std::mutex lock_;
    std::condition_variable changed_;
    size_t next_ = 0;     // the next segment a helper takes
    size_t released_ = 0; // segments the calling thread is done with
    bool ending_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace

bool WorthSegments(const CaptureReader &reader, const PacketFilter &filter) {
    return reader.format() == CaptureFormat::Pcap && filter.active() &&
           reader.fileSize() - reader.firstRecordOffset() >= 2 * kSegmentBytes;
}

SegmentsEnd ReadPcapSegments(const CaptureReader &reader, const PacketFilter &filter, const FrameVisitor &visit,
                             const SegmentPassed &passed, const std::atomic<bool> *stop) {
    SegmentReading reading(reader, filter);
    return reading.HandOut(visit, passed, stop);
}

} // namespace qmx::dump
