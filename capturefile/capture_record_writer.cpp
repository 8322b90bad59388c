// capture_record_writer.cpp - CaptureRecordWriter: records collect in one
// buffer and go to the file in large writes; a flusher thread writes out
// what has waited 100 ms; a fault cuts the file back to its last whole
// record and stops the writing.
#include "capture_record_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qmx {

namespace {

// How often the flusher looks for records that have waited long enough.
constexpr auto kFlusherTick = std::chrono::milliseconds(25);

// Bytes of the whole records at the start of records[0, n).
size_t WholeRecords(const uint8_t *records, size_t n) {
    size_t at = 0;
    while (n - at >= kRecordHeaderSize) {
        const uint64_t next = at + kRecordHeaderSize + uint64_t{LoadLe32(records + at + 8)};
        if (next > n) break;
        at = static_cast<size_t>(next);
    }
    return at;
}

} // namespace

CaptureRecordWriter::CaptureRecordWriter(size_t bufferBytes)
    : buffer_(new uint8_t[bufferBytes < kRecordHeaderSize + kMaxWrittenFrame ? kRecordHeaderSize + kMaxWrittenFrame
                                                                             : bufferBytes]),
      capacity_(bufferBytes < kRecordHeaderSize + kMaxWrittenFrame ? kRecordHeaderSize + kMaxWrittenFrame
                                                                   : bufferBytes) {
    flusher_ = std::thread([this] { FlusherLoop(); });
}

CaptureRecordWriter::~CaptureRecordWriter() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        CloseLocked();
    }
    wake_.notify_all();
    flusher_.join();
}

void CaptureRecordWriter::SetFaultHandler(WriterFaultHandler handler, void *context) {
    std::lock_guard<std::mutex> guard(lock_);
    faultHandler_ = handler;
    faultContext_ = context;
}

int64_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int CaptureRecordWriter::Create(const char *name, int *error) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    return Create(name, LocalCaptureTime(now.tv_sec, static_cast<uint32_t>(now.tv_usec / 1000)), error);
}

int CaptureRecordWriter::Create(const char *name, const CaptureStartTime &start, int *error) {
    std::lock_guard<std::mutex> guard(lock_);
    CloseLocked();
    return OpenLocked(name, start, error);
}

int CaptureRecordWriter::Create(int fd, const CaptureStartTime &start, int *error) {
    std::lock_guard<std::mutex> guard(lock_);
    CloseLocked();
    return StartLocked(fd, start, error);
}

int CaptureRecordWriter::OpenLocked(const char *name, const CaptureStartTime &start, int *error) {
    // Other processes (and the monitor's own file view) may read the file
    // while it is written.
    return StartLocked(open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), start, error);
}

int CaptureRecordWriter::StartLocked(int fd, const CaptureStartTime &start, int *error) {
    fd_ = fd;
    if (fd_ >= 0) {
        uint8_t header[kCaptureHeaderSize];
        EncodeCaptureHeader(start, header);
        if (WriteFully(fd_, header, sizeof header)) {
            failed_ = false;
            used_ = 0;
            written_ = kCaptureHeaderSize;
            records_ = 0;
            return 1;
        }
        const int saved = errno;
        close(fd_);
        fd_ = -1;
        errno = saved;
    }
    if (error != nullptr) *error = errno;
    return 0;
}

int CaptureRecordWriter::Write(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame) {
    if (frame.size() > UINT32_MAX - kRecordHeaderSize) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    if (fd_ < 0 || failed_) return 0;
    const size_t size = kRecordHeaderSize + frame.size();
    if (used_ + size > capacity_ && FlushLocked() == 0) return 0;
    if (size > capacity_) {
        // Longer than the whole buffer (the monitor writes no such frame):
        // straight to the file, the buffer being empty now.
        uint8_t fields[kRecordHeaderSize];
        StoreLe32(fields, sequence);
        StoreLe32(fields + 4, timestamp);
        StoreLe32(fields + 8, static_cast<uint32_t>(frame.size()));
        if (!WriteFully(fd_, fields, sizeof fields) || !WriteFully(fd_, frame.data(), frame.size())) {
            const int saved = errno;
            if (ftruncate(fd_, written_) != 0) { /* the fault below is what counts */ }
            Fail(WriterFault::WriteFailed, saved);
            return 0;
        }
        written_ += static_cast<int64_t>(size);
        ++records_;
        return 1;
    }
    const int64_t now = MonotonicMilliseconds();
    if (used_ == 0) oldestBuffered_ = now;
    uint8_t *at = buffer_.get() + used_;
    StoreLe32(at, sequence);
    StoreLe32(at + 4, timestamp);
    StoreLe32(at + 8, static_cast<uint32_t>(frame.size()));
    if (!frame.empty()) std::memcpy(at + kRecordHeaderSize, frame.data(), frame.size());
    used_ += size;
    ++records_;
    if (now - oldestBuffered_ >= kFlushIntervalMs) FlushLocked();
    return 1;
}

int CaptureRecordWriter::Flush() {
    std::lock_guard<std::mutex> guard(lock_);
    if (fd_ < 0) return 1;
    return FlushLocked();
}

int CaptureRecordWriter::FlushLocked() {
    if (failed_) return 0;
    if (used_ == 0) return 1;
    struct stat status {};
    if (fstat(fd_, &status) == 0 && status.st_nlink == 0) {
        // Written on, the records would vanish with the last descriptor.
        Fail(WriterFault::FileRemoved, 0);
        return 0;
    }
    size_t done = 0;
    while (done < used_) {
        const ssize_t n = write(fd_, buffer_.get() + done, used_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = n == 0 ? EIO : errno;
            // Keep the whole records that made it; a record cut inside
            // would end the file with bytes that are no record.
            const size_t whole = WholeRecords(buffer_.get(), done);
            written_ += static_cast<int64_t>(whole);
            if (ftruncate(fd_, written_) != 0) { /* the fault below is what counts */ }
            Fail(WriterFault::WriteFailed, saved);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    written_ += static_cast<int64_t>(used_);
    used_ = 0;
    return 1;
}

void CaptureRecordWriter::Fail(WriterFault fault, int error) {
    failed_ = true;
    used_ = 0;
    if (faultHandler_ != nullptr) faultHandler_(faultContext_, fault, error);
}

int CaptureRecordWriter::Close() {
    std::lock_guard<std::mutex> guard(lock_);
    if (fd_ < 0) return 1;
    int result = FlushLocked();
    if (close(fd_) != 0) result = 0;
    fd_ = -1;
    return result;
}

void CaptureRecordWriter::CloseLocked() {
    if (fd_ < 0) return;
    FlushLocked();
    close(fd_);
    fd_ = -1;
}

bool CaptureRecordWriter::isOpen() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fd_ >= 0;
}

bool CaptureRecordWriter::failed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failed_;
}

uint64_t CaptureRecordWriter::records() const {
    std::lock_guard<std::mutex> guard(lock_);
    return records_;
}

void CaptureRecordWriter::FlusherLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        wake_.wait_for(guard, kFlusherTick);
        if (fd_ >= 0 && used_ > 0 && MonotonicMilliseconds() - oldestBuffered_ >= kFlushIntervalMs) FlushLocked();
    }
}

} // namespace qmx
