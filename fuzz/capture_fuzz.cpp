// capture_fuzz.cpp - fuzz target: a file opened as the monitor opens capture
// files (the suite's format with or without its header, pcap or pcapng),
// read whole, read page by page, frames fetched again by their keys, and the
// frames converted to the three formats and read back.
//
// Besides surviving the file, the readers must agree with themselves: the
// pages together are the whole file, a frame fetched by its key is the frame
// the iteration gave, and a conversion keeps every frame's bytes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "capture_pager.h"
#include "capture_reader.h"
#include "frame_outputs.h"
#include "fuzz_support.h"

namespace {

using zephrane::fuzz::MemoryFile;
using zephrane::fuzz::Require;

// Enough frames for every path through the readers; inputs are small.
constexpr size_t kFrameLimit = 4096;

struct KeptFrame {
    int64_t offset;
    uint32_t sequence;
    uint32_t timestamp;
    uint32_t storedLength;
    std::vector<uint8_t> data;
};

KeptFrame Keep(const qmx::CaptureFrame &frame) {
    return {frame.offset, frame.sequence, frame.timestamp, frame.storedLength,
            std::vector<uint8_t>(frame.data.begin(), frame.data.end())};
}

// The whole file as qmxdump reads it: pages without a row limit.
std::vector<KeptFrame> ReadAll(qmx::CaptureReader &reader, qmx::PageRead *last) {
    std::vector<KeptFrame> frames;
    auto keep = [&](const qmx::CaptureFrame &frame) {
        if (frames.size() < kFrameLimit) frames.push_back(Keep(frame));
    };
    qmx::PageRead read = qmx::ReadCapturePage(reader, 0, UINT32_MAX, keep);
    while (read.ending == qmx::ReadStatus::Frame) read = qmx::ReadCapturePage(reader, read.position, UINT32_MAX, keep);
    *last = read;
    return frames;
}

void CheckFrames(const qmx::CaptureReader &reader, const std::vector<KeptFrame> &frames) {
    const bool pcap = reader.format() == qmx::CaptureFormat::Pcap || reader.format() == qmx::CaptureFormat::Pcapng;
    for (const KeptFrame &frame : frames) {
        Require(frame.data.size() <= (pcap ? qmx::kMaxWrittenFrame : qmx::kReaderFrameBuffer),
                "a frame longer than the reader hands out");
        Require(frame.data.size() <= frame.storedLength, "a frame longer than its record");
        if (pcap) continue;
        // The hex pane fetches a shown frame again by its key.
        std::vector<uint8_t> bytes(qmx::kReaderFrameBuffer);
        uint32_t size = static_cast<uint32_t>(bytes.size());
        uint32_t sequence = 0;
        uint32_t timestamp = 0;
        Require(reader.ReadFrame(frame.offset, &sequence, &timestamp, bytes.data(), &size) == 1,
                "a frame read by the iteration cannot be read by its key");
        bytes.resize(size);
        Require(sequence == frame.sequence && timestamp == frame.timestamp && bytes == frame.data,
                "a frame read by its key differs from the iteration's");
    }
}

// Reads the file page by page as the viewer does: the pages in order must
// give the frames of the whole read, and a page read again the same frames.
void CheckPages(qmx::CaptureReader &reader, const std::vector<KeptFrame> &all, bool completeRead, uint32_t rows) {
    qmx::CapturePager pager(rows);
    std::vector<int64_t> offsets;
    std::vector<int64_t> firstPage;
    for (;;) {
        std::vector<int64_t> page;
        qmx::PageRead read = qmx::ReadCurrentPage(reader, pager, [&](const qmx::CaptureFrame &frame) {
            page.push_back(frame.offset);
        });
        if (pager.currentPage() == 0) firstPage = page;
        offsets.insert(offsets.end(), page.begin(), page.end());
        if (read.ending == qmx::ReadStatus::Error || offsets.size() > kFrameLimit || !pager.Next()) break;
    }
    if (completeRead && all.size() < kFrameLimit && offsets.size() <= kFrameLimit) {
        Require(offsets.size() == all.size(), "the pages hold another number of frames than the file");
        for (size_t i = 0; i < offsets.size(); ++i)
            Require(offsets[i] == all[i].offset, "the pages hold other frames than the file");
    }
    while (pager.Previous()) {
    }
    std::vector<int64_t> again;
    qmx::ReadCurrentPage(reader, pager, [&](const qmx::CaptureFrame &frame) { again.push_back(frame.offset); });
    Require(again == firstPage, "the first page read again holds other frames");
}

std::vector<KeptFrame> ReadBack(const std::string &path, qmx::CaptureFormat expected) {
    qmx::CaptureReader reader;
    std::string error;
    Require(reader.Open(path.c_str(), &error) == 1, "a converted file cannot be opened");
    Require(reader.format() == expected, "a converted file has another format");
    qmx::PageRead last;
    std::vector<KeptFrame> frames = ReadAll(reader, &last);
    Require(last.ending == qmx::ReadStatus::End, "a converted file does not end at a record boundary");
    return frames;
}

// qmxdump's conversion to the three formats; every frame comes back with
// its bytes.
void CheckConversion(const qmx::CaptureReader &reader, const std::string &input, const std::vector<KeptFrame> &all) {
    MemoryFile qmxOut({});
    MemoryFile pcapOut({});
    MemoryFile pcapngOut({});
    if (!qmxOut.valid() || !pcapOut.valid() || !pcapngOut.valid()) return;
    FILE *sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) return;
    qmx::dump::FrameOutputs outputs;
    bool opened = outputs.Open(input, reader, qmxOut.path(), pcapOut.path(), pcapngOut.path(), sink) == 0;
    if (opened) {
        for (const KeptFrame &frame : all) {
            qmx::CaptureFrame out;
            out.offset = frame.offset;
            out.sequence = frame.sequence;
            out.timestamp = frame.timestamp;
            out.storedLength = frame.storedLength;
            out.data = frame.data;
            outputs.Write(out);
        }
        opened = outputs.Close(sink) == 0;
    }
    std::fclose(sink);
    Require(opened, "the conversion failed");

    std::vector<KeptFrame> qmxFrames = ReadBack(qmxOut.path(), qmx::CaptureFormat::QmxFile);
    std::vector<KeptFrame> pcapFrames = ReadBack(pcapOut.path(), qmx::CaptureFormat::Pcap);
    std::vector<KeptFrame> pcapngFrames = ReadBack(pcapngOut.path(), qmx::CaptureFormat::Pcapng);
    Require(qmxFrames.size() == all.size() && pcapFrames.size() == all.size() && pcapngFrames.size() == all.size(),
            "the conversion lost frames");
    for (size_t i = 0; i < all.size(); ++i) {
        Require(qmxFrames[i].data == all[i].data && qmxFrames[i].sequence == all[i].sequence &&
                    qmxFrames[i].timestamp == all[i].timestamp,
                "the capture file written differs from the frames read");
        const size_t kept = std::min<size_t>(all[i].data.size(), qmx::kMaxWrittenFrame);
        Require(pcapFrames[i].data.size() == kept &&
                    std::equal(pcapFrames[i].data.begin(), pcapFrames[i].data.end(), all[i].data.begin()),
                "the pcap file written differs from the frames read");
        // Times are not compared: pcap clamps seconds to 32 bits, pcapng keeps them.
        Require(pcapngFrames[i].data == pcapFrames[i].data && pcapngFrames[i].sequence == pcapFrames[i].sequence,
                "the pcapng file written differs from the pcap file");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemoryFile file({data, size});
    if (!file.valid()) return 0;
    qmx::CaptureReader reader;
    std::string error;
    if (reader.Open(file.path().c_str(), &error) == 0) {
        Require(!error.empty(), "a refused file without a reason");
        return 0;
    }
    qmx::PageRead last;
    std::vector<KeptFrame> all = ReadAll(reader, &last);
    Require(last.ending != qmx::ReadStatus::Error, "a file in memory gave a read error");
    CheckFrames(reader, all);
    CheckPages(reader, all, all.size() < kFrameLimit, 1 + (size == 0 ? 0 : data[size - 1] % 7));
    if (all.size() < kFrameLimit) CheckConversion(reader, file.path(), all);
    return 0;
}
