// pcap_segments.h - a filtered reading of a large pcap file on several
// cores. One thread alone spends most of such a run copying the file out of
// the kernel and walking its records; here helper threads each read a
// segment of the file (256 KiB) into a buffer of their own, find the first
// record in it, walk its records and match them against the expression, so
// that only the few frames kept cross to the calling thread.
//
// A segment's first record is a guess (a chain of plausible record headers)
// until the segment before it has been walked: the calling thread takes the
// segments in order and uses a segment's walk only when it started where the
// walk before it ended; otherwise it walks that segment again from there
// itself. Frames are numbered as the calling thread counts records. What the
// segments cannot settle (a record longer than the slack between segments, a
// record the end of the file cuts) is left to the reader, which goes on from
// there as it always reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "capture_pager.h"
#include "capture_reader.h"
#include "packet_filter.h"

namespace qmx::dump {

// Where the segments' reading ended: the offset of the first record it did
// not hand out, and that record's frame number.
struct SegmentsEnd {
    int64_t offset = 0;
    uint32_t number = 1;
};

// Whether a reading is worth spreading: a pcap file of several segments
// and an expression that keeps some frames and drops others.
bool WorthSegments(const CaptureReader &reader, const PacketFilter &filter);

// Hands every frame of the file that matches filter to visit, in file order,
// from the first record on, and tells passed how far the reading got after
// each segment (the offset reached, the records of the segment); stops early
// once stop is set. The reader is not moved: the caller goes on with
// ResumePcapAt at the end returned.
using SegmentPassed = std::function<void(int64_t offset, uint32_t records)>;
SegmentsEnd ReadPcapSegments(const CaptureReader &reader, const PacketFilter &filter, const FrameVisitor &visit,
                             const SegmentPassed &passed, const std::atomic<bool> *stop);

} // namespace qmx::dump
