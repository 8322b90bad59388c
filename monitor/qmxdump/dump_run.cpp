// dump_run.cpp - qmxdump's run: opening the input, choosing its frames
// (a page, a range of frame numbers), decoding them into printed rows or
// writing them to the outputs, and the messages about what was found. A
// live capture and the adapter list go to live_capture.h.
#include "dump_run.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "adapter_listing.h"
#include "capture_pager.h"
#include "capture_reader.h"
#include "decoded_rows.h"
#include "frame_outputs.h"
#include "frame_pipeline.h"
#include "live_capture.h"
#include "packet_filter.h"
#include "pcap_segments.h"
#include "pdf_listing.h"
#include "progress_meter.h"
#include "zephrane/output_file.h"
#include "messages.h"

namespace qmx::dump {

namespace {

// What the frames handed out showed on the way, for the closing messages.
struct FrameNotes {
    uint64_t cut = 0;
    uint32_t firstCut = 0;
    uint32_t cutTo = 0;
    uint64_t clamped = 0;

    void Note(const CaptureFrame &frame) {
        if (frame.cut() && cut++ == 0) {
            firstCut = frame.sequence;
            cutTo = static_cast<uint32_t>(frame.data.size());
        }
        if (frame.timeClamped) ++clamped;
    }
    void Report(FILE *err, const char *path) const {
        if (cut > 0)
            Message(err, "qmxdump: %s: %llu frame(s) longer than %u bytes were cut to %u (the first is frame %u)\n",
                         path, static_cast<unsigned long long>(cut), cutTo, cutTo, firstCut);
        if (clamped > 0)
            Message(err,
                         "qmxdump: %s: %llu frame time(s) lay before the first frame's day or beyond the 49 days "
                         "that millisecond time stamps cover, and were clamped\n",
                         path, static_cast<unsigned long long>(clamped));
    }
};

// Whether the frame is in --frames and matches the filter expression.
bool Chosen(const DumpOptions &options, const PacketFilter &filter, const CaptureFrame &frame) {
    return (!options.framesGiven || (frame.sequence >= options.firstFrame && frame.sequence <= options.lastFrame)) &&
           filter.Matches(frame.data, frame.storedLength);
}

// A file without any known magic reads as bare capture records; when not
// even its first record fits, it is no capture at all (a text, say).
bool NotACapture(const CaptureReader &reader, const PageRead &read) {
    return reader.format() == CaptureFormat::BareRecords && read.ending == ReadStatus::CutShort &&
           read.endingOffset == 0;
}

// Frames read between two looks at the reading's stop flag.
constexpr uint32_t kFramesBetweenStopChecks = 65536;

bool Stopped(const std::atomic<bool> *stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// Reads the chosen part of the file (the whole file from the record at from,
// 0 for the first; or one page) and hands every frame to visit. Returns
// kExitOk, or kExitFile after a message; once stop is set, it returns soon,
// its messages left out.
int ReadFrames(CaptureReader &reader, const DumpOptions &options, const FrameVisitor &visit, FILE *err,
               const std::atomic<bool> *stop = nullptr, int64_t from = 0) {
    const char *path = options.file.c_str();
    PageRead read;
    if (options.pageGiven) {
        CapturePager pager(options.rowsPerPage);
        pager.First();
        while (pager.currentPage() < options.page && !Stopped(stop)) {
            read = ReadCurrentPage(reader, pager, {});
            if (read.ending == ReadStatus::Error) break;
            if (!pager.Next()) {
                Message(err, "qmxdump: %s has no page %d of %u records (its last page is %d)\n", path,
                             options.page, options.rowsPerPage, pager.currentPage());
                return kExitFile;
            }
        }
        if (read.ending != ReadStatus::Error) read = ReadCurrentPage(reader, pager, visit);
    } else {
        read = ReadCapturePage(reader, from, kFramesBetweenStopChecks, visit);
        while (read.ending == ReadStatus::Frame && !Stopped(stop))
            read = ReadCapturePage(reader, read.position, kFramesBetweenStopChecks, visit);
    }
    if (Stopped(stop)) return kExitOk;
    if (read.ending == ReadStatus::Error) {
        Message(err, "qmxdump: %s: read error: %s\n", path, std::strerror(reader.error()));
        return kExitFile;
    }
    if (NotACapture(reader, read)) {
        Message(err, "qmxdump: %s is not a capture file (pcap, pcapng or ours)\n", path);
        return kExitFile;
    }
    std::string notice;
    while (reader.TakeNotice(&notice)) Message(err, "qmxdump: %s: %s\n", path, notice.c_str());
    if (read.ending == ReadStatus::CutShort && reader.damage().empty())
        Message(err, "qmxdump: %s: the record at offset %lld is cut short by the end of the file; it was left out\n",
                     path, static_cast<long long>(read.endingOffset));
    else if (read.ending == ReadStatus::CutShort)
        Message(err, "qmxdump: %s: %s; the rest of the file was left out\n", path, reader.damage().c_str());
    return kExitOk;
}

int32_t RowKey(int64_t offset) { return static_cast<int32_t>(std::min<int64_t>(offset, INT32_MAX)); }

void DecodeFrame(DecodedRows &rows, const CaptureFrame &frame) {
    if (!rows.failed())
        rows.Decode(frame.sequence, frame.timestamp, frame.data, RowKey(frame.offset), frame.storedLength);
}

// The end of a printing run: the output flushed, the closing messages.
int FinishPrint(DecodedRows &rows, ProgressMeter &progress, const FrameNotes &notes, const char *path, int result,
                FILE *err) {
    progress.Finish();
    if (rows.Finish(err) != kExitOk) return kExitFile;
    notes.Report(err, path);
    return result;
}

int Print(CaptureReader &reader, const DumpOptions &options, const PacketFilter &filter, int outFd, FILE *err) {
    FrameNotes notes;
    ProgressMeter progress(reader.fileSize(), false);
    // Reading, choosing and filtering; the notes are read after the reading
    // ends, so either thread may keep them. With a pipeline, a large pcap
    // file's frames are matched on helper threads as far as they can tell,
    // and the reader goes on from there.
    const bool segments = !options.singleThread && !options.pageGiven && options.file != "-" &&
                          WorthSegments(reader, filter);
    const auto read = [&](const FramePipeline::Take &take, FILE *messages, const std::atomic<bool> *stop) {
        const FrameVisitor choose = [&](const CaptureFrame &frame) {
            if (!Chosen(options, filter, frame)) return;
            notes.Note(frame);
            take(frame);
        };
        int64_t from = 0;
        if (segments) {
            // Should the reader fail to move there, its Seek counts the
            // records up to it instead: the numbers stay right.
            const SegmentsEnd end = ReadPcapSegments(
                reader, filter, choose, [&](int64_t offset, uint32_t records) { progress.Update(offset, records); },
                stop);
            reader.ResumePcapAt(end.offset, end.number);
            from = end.offset;
        }
        return ReadFrames(reader, options, [&](const CaptureFrame &frame) {
            progress.Update(frame.offset);
            choose(frame);
        }, messages, stop, from);
    };
    const char *path = options.file.c_str();
    if (options.singleThread) {
        DecodedRows rows(options, outFd, err);
        if (rows.noDecoders()) return DecodedRows::ReportNoDecoders(err);
        rows.SetMidnight(reader.midnight());
        progress.Start();
        const int result = read([&](const CaptureFrame &frame) { DecodeFrame(rows, frame); }, err, nullptr);
        return FinishPrint(rows, progress, notes, path, result, err);
    }
    // The reading needs nothing of the decoders, so it starts first and runs
    // while they load. Its messages are held until the decoding is done, so
    // that they come after the loading's, where a single thread puts them.
    HeldMessages held;
    FramePipeline pipeline([&](const FramePipeline::Take &take, const std::atomic<bool> &stop) {
        return read(take, held.stream(err), &stop);
    });
    DecodedRows rows(options, outFd, err);
    if (rows.noDecoders()) {
        pipeline.Stop();
        return DecodedRows::ReportNoDecoders(err);
    }
    rows.SetMidnight(reader.midnight());
    rows.UseFormattingThread();
    progress.Start();
    const int result = pipeline.Finish([&](const CaptureFrame &frame) { DecodeFrame(rows, frame); });
    held.Release(err);
    return FinishPrint(rows, progress, notes, path, result, err);
}

int PrintToPdf(CaptureReader &reader, const DumpOptions &options, const PacketFilter &filter, int outFd,
               FILE *err) {
    if (zephrane::SameFile(options.file, options.printPdf)) {
        Message(err, "qmxdump: %s is the input file; it is not overwritten\n", options.printPdf.c_str());
        return kExitUsage;
    }
    DecodedRows rows(options, outFd, err);
    PdfListing listing(rows);
    FrameNotes notes;
    ProgressMeter progress(reader.fileSize());
    int result = ReadFrames(reader, options, [&](const CaptureFrame &frame) {
        progress.Update(frame.offset);
        if (!Chosen(options, filter, frame)) return;
        notes.Note(frame);
        listing.Add(frame);
    }, err);
    progress.Finish();
    if (result != kExitOk) return result;
    notes.Report(err, options.file.c_str());
    return listing.Write(options, err);
}

int Convert(CaptureReader &reader, const DumpOptions &options, const PacketFilter &filter, FILE *err) {
    FrameOutputs outputs;
    int result = outputs.Open(options.file, reader, options.writeQmx, options.writePcap, options.writePcapng, err);
    if (result != kExitOk) return result;
    FrameNotes notes;
    ProgressMeter progress(reader.fileSize());
    result = ReadFrames(reader, options, [&](const CaptureFrame &frame) {
        progress.Update(frame.offset);
        if (!Chosen(options, filter, frame)) return;
        notes.Note(frame);
        outputs.Write(frame);
    }, err);
    progress.Finish();
    if (result != kExitOk) {
        outputs.Discard();
        return result;
    }
    result = outputs.Close(err);
    if (result != kExitOk) return result;
    notes.Report(err, options.file.c_str());
    Message(err, "qmxdump: %llu frame(s) written\n", static_cast<unsigned long long>(outputs.written()));
    return kExitOk;
}

} // namespace

int RunDump(const DumpOptions &options, int outFd, FILE *err) {
    if (options.listAdapters) return ListAdapters(outFd, err);
    // An expression that does not compile is bad usage (the options' check
    // finds it first), reported before any file or capture is opened.
    PacketFilter filter;
    std::string error;
    if (!filter.Compile(options.expression, &error)) {
        Message(err, "qmxdump: %s\n", error.c_str());
        return kExitUsage;
    }
    if (options.live()) return RunLive(options, filter, outFd, err);
    CaptureReader reader;
    if (reader.Open(options.file.c_str(), &error) == 0) {
        Message(err, "qmxdump: %s\n", error.c_str());
        return kExitFile;
    }
    if (!options.printPdf.empty()) return PrintToPdf(reader, options, filter, outFd, err);
    return options.converting() ? Convert(reader, options, filter, err) : Print(reader, options, filter, outFd, err);
}

} // namespace qmx::dump
