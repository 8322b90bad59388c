// capture_record_writer.h - the buffered writer of a capture in progress:
// records collect in one buffer allocated at creation and go to the file in
// large writes, so that the reader thread keeps up with the wire.
//
// The bytes of the file are those of the unbuffered CaptureFileWriter: the
// header, then the records back to back. The buffer is written out when it
// is full, when the oldest record in it is 100 ms old (a flusher thread of
// the writer looks every 25 ms), on Flush (before a page of the file is read
// for viewing) and on Close (every mode change and stop). A crash thus loses
// at most the last 100 ms of frames.
//
// Faults: when a write fails (a full disk, an I/O error) or the file turns
// out to be removed, the writer cuts the file back to its last whole record,
// so that nothing already written is damaged, drops every later record, and
// reports the fault once through the fault handler (on whichever thread met
// it). Write keeps returning 0 from then on; the caller goes on capturing.
//
// Threads: every member may be called from any thread; one lock serialises
// them, so a Close or a new Create never meets a Write halfway.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "capture_file.h"

namespace qmx {

enum class WriterFault {
    WriteFailed, // a write failed; errno value given
    FileRemoved  // the file has no name any more (deleted or renamed away)
};

// Called once per file, with the fault and the errno value (0 for
// FileRemoved). Must not call back into the writer.
using WriterFaultHandler = void (*)(void *context, WriterFault fault, int error);

inline constexpr size_t kDefaultRecordBuffer = 1 << 20;

// Milliseconds of the monotonic clock: the tick the flush interval is
// measured with.
int64_t MonotonicMilliseconds();
inline constexpr int kFlushIntervalMs = 100;

class CaptureRecordWriter {
public:
    explicit CaptureRecordWriter(size_t bufferBytes = kDefaultRecordBuffer);
    ~CaptureRecordWriter();
    CaptureRecordWriter(const CaptureRecordWriter &) = delete;
    CaptureRecordWriter &operator=(const CaptureRecordWriter &) = delete;

    void SetFaultHandler(WriterFaultHandler handler, void *context);

    // Closes any open file, creates (or truncates) name and writes its
    // header with the local time now, or the start time given. 1 on
    // success; 0 leaves no file open, with the errno value in *error.
    int Create(const char *name, int *error = nullptr);
    int Create(const char *name, const CaptureStartTime &start, int *error = nullptr);
    // The same on a descriptor already open for writing, which the writer
    // then owns (an output opened through zephrane/output_file.h).
    int Create(int fd, const CaptureStartTime &start, int *error = nullptr);

    // Appends one record (all of the frame's bytes). 1 when it is taken,
    // 0 when no file is open or the file has failed. No allocation.
    int Write(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame);

    // Writes out what is buffered. 1, or 0 after a fault.
    int Flush();
    // Flushes and closes the file. 1, or 0 when the file had failed or the
    // close reported an error.
    int Close();

    bool isOpen() const;
    bool failed() const;
    // Records taken since Create.
    uint64_t records() const;

private:
    int OpenLocked(const char *name, const CaptureStartTime &start, int *error);
    int StartLocked(int fd, const CaptureStartTime &start, int *error);
    int FlushLocked();
    void CloseLocked();
    void Fail(WriterFault fault, int error);
    void FlusherLoop();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
    int fd_ = -1;
    bool failed_ = false;
    bool stopping_ = false;
    int64_t written_ = 0;        // bytes of whole records in the file
    int64_t oldestBuffered_ = 0; // when the first buffered record came (ms)
    uint64_t records_ = 0;
    WriterFaultHandler faultHandler_ = nullptr;
    void *faultContext_ = nullptr;
    std::thread flusher_;
};

} // namespace qmx
