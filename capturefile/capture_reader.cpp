// capture_reader.cpp - CaptureReader: recognises a file's format and reads
// its records in order through a fixed read-ahead buffer.
//
// Sections: opening and formats; buffered reads; records; positioning and
// ReadFrame.
#include "capture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pcap_file.h"

namespace qmx {

namespace {

constexpr size_t kReadAhead = 64 * 1024;

std::string Message(const char *format, const char *path, const char *detail) {
    char text[512];
    std::snprintf(text, sizeof text, format, path, detail);
    return text;
}

// pread of all n bytes at offset; returns the bytes read.
size_t ReadAt(int fd, uint8_t *out, size_t n, int64_t offset) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, out + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

} // namespace

// ---- Opening and formats ---------------------------------------------------

CaptureReader::CaptureReader() : buffer_(std::make_unique_for_overwrite<uint8_t[]>(kReadAhead)) {}

CaptureReader::~CaptureReader() { Close(); }

void CaptureReader::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    bufferStart_ = bufferEnd_ = 0;
    position_ = 0;
    readFailed_ = false;
    primed_ = false;
    timeSeen_ = false;
    mark_ = Mark{};
    interfaces_.clear();
    section_ = 0;
    damage_.clear();
    notices_.clear();
    noticedInterfaces_.clear();
    noticesTaken_ = 0;
}

bool CaptureReader::TakeNotice(std::string *text) {
    if (noticesTaken_ == notices_.size()) return false;
    *text = notices_[noticesTaken_++];
    return true;
}

int CaptureReader::Open(const char *path, std::string *error) {
    Close();
    std::string ignored;
    if (error == nullptr) error = &ignored;
    const bool standardInput = std::strcmp(path, "-") == 0;
    if (standardInput) path = "standard input";
    fd_ = standardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        *error = Message("cannot open %s: %s", path, std::strerror(errno));
        Close();
        return 0;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = Message("cannot read %s: %s", path, std::strerror(EISDIR));
        Close();
        return 0;
    }
    fileSize_ = S_ISREG(st.st_mode) ? st.st_size : 0;
    seekable_ = lseek(fd_, 0, SEEK_CUR) >= 0;

    // The format is told from bytes looked at, not read, so that a pipe
    // needs no going back.
    size_t got = Peek(std::max(kCaptureHeaderSize, sizeof(PcapFileHeader)));
    const uint8_t *head = buffer_.get() + bufferStart_;
    if (readFailed_) {
        *error = Message("cannot read %s: %s", path, std::strerror(errno));
        Close();
        return 0;
    }
    nextPcapNumber_ = 1;
    if (DecodeCaptureHeader(std::span<const uint8_t>(head, got), &startTime_)) {
        format_ = CaptureFormat::QmxFile;
        firstRecord_ = static_cast<int64_t>(kCaptureHeaderSize);
    } else if (got >= 4 && LoadLe32(head) == kPcapngSectionHeader) {
        format_ = CaptureFormat::Pcapng;
        firstRecord_ = 0;
        PrimeFirstFrame();
    } else if (got >= 4 && IsPcapFamilyMagic(head)) {
        if (OpenPcap(head, got, error) == 0) {
            *error = Message("%s: %s", path, error->c_str());
            Close();
            return 0;
        }
    } else {
        // Without the magic the file is bare records from offset 0; its
        // frames' times count from midnight of its modification day.
        format_ = CaptureFormat::BareRecords;
        firstRecord_ = 0;
        startTime_ = LocalCaptureTime(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec / 1000000));
    }
    if (!primed_) ReadExact(nullptr, static_cast<size_t>(firstRecord_));
    midnight_ = LocalMidnight(startTime_);
    if (primed_ && primedStatus_ == ReadStatus::Frame)
        primedFrame_.timestamp = Milliseconds(lastSeconds_, lastMilliseconds_, &primedFrame_.timeClamped);
    return 1;
}

int CaptureReader::OpenPcap(const uint8_t *head, size_t got, std::string *error) {
    PcapFileInfo info;
    const char *refusal = ParsePcapFileHeader(std::span<const uint8_t>(head, got), &info);
    if (refusal != nullptr) {
        *error = refusal;
        return 0;
    }
    format_ = CaptureFormat::Pcap;
    pcap_.swapped = info.swapped;
    pcap_.nanoseconds = info.nanoseconds;
    firstRecord_ = static_cast<int64_t>(sizeof(PcapFileHeader));
    ReadExact(nullptr, sizeof(PcapFileHeader));
    PrimeFirstFrame();
    return 1;
}

// The frames' times count from local midnight of the first frame's day, so
// the first frame is read before anything else; a file without one takes
// its modification time instead. Next hands the frame out as read.
void CaptureReader::PrimeFirstFrame() {
    primedOffset_ = position_;
    primedStatus_ = format_ == CaptureFormat::Pcap ? NextPcap(&primedFrame_) : NextPcapng(&primedFrame_);
    primed_ = true;
    // Kept across the reading Open still does: in the reader's own copy.
    if (primedStatus_ == ReadStatus::Frame && primedFrame_.data.data() != frame_.data()) {
        std::memcpy(frame_.data(), primedFrame_.data.data(), primedFrame_.data.size());
        primedFrame_.data = std::span<const uint8_t>(frame_.data(), primedFrame_.data.size());
    }
    if (timeSeen_) {
        startTime_ = LocalCaptureTime(static_cast<time_t>(lastSeconds_), lastMilliseconds_);
    } else {
        struct stat st {};
        fstat(fd_, &st);
        startTime_ = LocalCaptureTime(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec / 1000000));
    }
}

uint16_t CaptureReader::Field16(const uint8_t *p) const {
    uint16_t v = LoadLe16(p);
    return pcap_.swapped ? __builtin_bswap16(v) : v;
}

uint32_t CaptureReader::Field32(const uint8_t *p) const {
    uint32_t v = LoadLe32(p);
    return pcap_.swapped ? __builtin_bswap32(v) : v;
}

// ---- Buffered reads ----------------------------------------------------------

size_t CaptureReader::ReadExact(uint8_t *out, size_t n) {
    size_t got = 0;
    while (got < n) {
        if (bufferStart_ == bufferEnd_) {
            ssize_t r = read(fd_, buffer_.get(), kReadAhead);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                readFailed_ = true;
                error_ = errno;
            }
            if (r <= 0) break;
            bufferStart_ = 0;
            bufferEnd_ = static_cast<size_t>(r);
        }
        size_t take = std::min(n - got, bufferEnd_ - bufferStart_);
        if (out != nullptr) std::memcpy(out + got, buffer_.get() + bufferStart_, take);
        bufferStart_ += take;
        got += take;
    }
    position_ += static_cast<int64_t>(got);
    return got;
}

size_t CaptureReader::Peek(size_t n) {
    n = std::min(n, kReadAhead);
    while (bufferEnd_ - bufferStart_ < n) {
        if (bufferStart_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + bufferStart_, bufferEnd_ - bufferStart_);
            bufferEnd_ -= bufferStart_;
            bufferStart_ = 0;
        }
        ssize_t r = read(fd_, buffer_.get() + bufferEnd_, kReadAhead - bufferEnd_);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            readFailed_ = true;
            error_ = errno;
        }
        if (r <= 0) break;
        bufferEnd_ += static_cast<size_t>(r);
    }
    return bufferEnd_ - bufferStart_;
}

// Passes over n bytes by reading them, so that the end of the file is found
// exactly where it is, however large n claims to be.
size_t CaptureReader::Skip(uint64_t n) {
    uint64_t skipped = 0;
    while (skipped < n) {
        size_t step = static_cast<size_t>(std::min<uint64_t>(n - skipped, kReadAhead));
        size_t got = ReadExact(nullptr, step);
        skipped += got;
        if (got < step) break;
    }
    return static_cast<size_t>(skipped);
}

int CaptureReader::SeekRaw(int64_t offset) {
    if (fd_ < 0 || offset < 0 || lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return 0;
    bufferStart_ = bufferEnd_ = 0;
    position_ = offset;
    readFailed_ = false;
    return 1;
}

ReadStatus CaptureReader::Next(CaptureFrame *frame) {
    if (fd_ < 0) return ReadStatus::Error;
    if (primed_) {
        primed_ = false;
        *frame = primedFrame_;
        return primedStatus_;
    }
    switch (format_) {
    case CaptureFormat::Pcap: return NextPcap(frame);
    case CaptureFormat::Pcapng: return NextPcapng(frame);
    default: return NextQmx(frame);
    }
}

// ---- Records -----------------------------------------------------------------

ReadStatus CaptureReader::ReadFields(uint8_t *fields, size_t n) {
    size_t got = ReadExact(fields, n);
    if (readFailed_) return ReadStatus::Error;
    if (got == 0) return ReadStatus::End;
    return got < n ? ReadStatus::CutShort : ReadStatus::Frame;
}

ReadStatus CaptureReader::ReadData(uint32_t stored, uint32_t limit, CaptureFrame *frame, bool inPlace) {
    uint32_t take = std::min(stored, limit);
    if (inPlace && bufferEnd_ - bufferStart_ >= stored) {
        // The whole record is buffered: the frame is handed out where it
        // lies, without a copy.
        frame->storedLength = stored;
        frame->data = std::span<const uint8_t>(buffer_.get() + bufferStart_, take);
        bufferStart_ += stored;
        position_ += stored;
        return ReadStatus::Frame;
    }
    if (ReadExact(frame_.data(), take) < take || Skip(stored - take) < stored - take)
        return readFailed_ ? ReadStatus::Error : ReadStatus::CutShort;
    frame->storedLength = stored;
    frame->data = std::span<const uint8_t>(frame_.data(), take);
    return ReadStatus::Frame;
}

ReadStatus CaptureReader::NextQmx(CaptureFrame *frame) {
    int64_t offset = position_;
    uint8_t header[kRecordHeaderSize];
    ReadStatus status = ReadFields(header, sizeof header);
    if (status == ReadStatus::Frame)
        status = ReadData(LoadLe32(header + offsetof(CaptureRecordHeader, length)), kReaderFrameBuffer, frame, true);
    if (status != ReadStatus::Frame) return status;
    frame->offset = offset;
    frame->sequence = LoadLe32(header + offsetof(CaptureRecordHeader, sequence));
    frame->timestamp = LoadLe32(header + offsetof(CaptureRecordHeader, timestamp));
    frame->timeClamped = false;
    return ReadStatus::Frame;
}

uint32_t CaptureReader::Milliseconds(int64_t seconds, uint32_t milliseconds, bool *clamped) const {
    int64_t ms = (seconds - static_cast<int64_t>(midnight_)) * 1000 + milliseconds;
    *clamped = ms < 0 || ms > static_cast<int64_t>(UINT32_MAX);
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX));
}

void CaptureReader::PcapTime(const uint8_t *header, int64_t *seconds, uint32_t *milliseconds) const {
    const uint32_t fraction = Field32(header + offsetof(PcapRecordHeader, fraction));
    *seconds = Field32(header + offsetof(PcapRecordHeader, seconds));
    *milliseconds = pcap_.nanoseconds ? fraction / 1000000 : fraction / 1000;
}

ReadStatus CaptureReader::NextPcap(CaptureFrame *frame) {
    int64_t offset = position_;
    uint8_t header[sizeof(PcapRecordHeader)];
    ReadStatus status = ReadFields(header, sizeof header);
    if (status == ReadStatus::Frame) {
        PcapTime(header, &lastSeconds_, &lastMilliseconds_);
        timeSeen_ = true;
        status = ReadData(Field32(header + offsetof(PcapRecordHeader, capturedLength)), kMaxWrittenFrame, frame, true);
    }
    if (status != ReadStatus::Frame) return status;
    frame->offset = offset;
    frame->sequence = nextPcapNumber_++;
    frame->timestamp = Milliseconds(lastSeconds_, lastMilliseconds_, &frame->timeClamped);
    return ReadStatus::Frame;
}

size_t CaptureReader::PcapRecordFrame(std::span<const uint8_t> bytes, CaptureFrame *frame) const {
    if (bytes.size() < sizeof(PcapRecordHeader)) return 0;
    const uint8_t *header = bytes.data();
    const uint32_t captured = Field32(header + offsetof(PcapRecordHeader, capturedLength));
    if (captured > bytes.size() - sizeof(PcapRecordHeader)) return 0;
    int64_t seconds = 0;
    uint32_t milliseconds = 0;
    PcapTime(header, &seconds, &milliseconds);
    frame->storedLength = captured;
    frame->data = bytes.subspan(sizeof(PcapRecordHeader), std::min(captured, kMaxWrittenFrame));
    frame->timestamp = Milliseconds(seconds, milliseconds, &frame->timeClamped);
    return sizeof(PcapRecordHeader) + captured;
}

bool CaptureReader::PlausiblePcapRecord(std::span<const uint8_t> bytes) const {
    // The largest snap length tools write; an Ethernet header at least, so
    // that runs of zero bytes inside frames do not pass for empty records;
    // a time within a year of the first frame's day.
    constexpr uint32_t kLargestRecord = 262144;
    constexpr uint32_t kSmallestRecord = 14;
    constexpr int64_t kYear = 366 * 86400;
    if (bytes.size() < sizeof(PcapRecordHeader)) return false;
    const uint8_t *header = bytes.data();
    const uint32_t captured = Field32(header + offsetof(PcapRecordHeader, capturedLength));
    const uint32_t original = Field32(header + offsetof(PcapRecordHeader, originalLength));
    const uint32_t fraction = Field32(header + offsetof(PcapRecordHeader, fraction));
    const int64_t seconds = Field32(header + offsetof(PcapRecordHeader, seconds));
    return captured >= kSmallestRecord && captured <= kLargestRecord && original <= kLargestRecord &&
           captured <= original && fraction < (pcap_.nanoseconds ? 1000000000u : 1000000u) &&
           seconds >= static_cast<int64_t>(midnight_) - kYear && seconds <= static_cast<int64_t>(midnight_) + kYear;
}

size_t CaptureReader::ReadBytesAt(int64_t offset, std::span<uint8_t> out) const {
    if (fd_ < 0 || offset < 0) return 0;
    return ReadAt(fd_, out.data(), out.size(), offset);
}

int CaptureReader::ResumePcapAt(int64_t offset, uint32_t number) {
    if (format_ != CaptureFormat::Pcap || offset < firstRecord_ || SeekRaw(offset) == 0) return 0;
    primed_ = false;
    nextPcapNumber_ = number;
    return 1;
}

// ---- Positioning and ReadFrame -----------------------------------------------

int CaptureReader::Seek(int64_t offset) {
    int64_t target = offset == 0 ? firstRecord_ : offset;
    if (fd_ < 0 || target < 0) return 0;
    if (primed_ && target == primedOffset_) return 1;
    primed_ = false;
    if (target == position_ && !readFailed_) return 1;
    if (format_ != CaptureFormat::Pcap && format_ != CaptureFormat::Pcapng) return SeekRaw(target);
    // pcap frames are numbered by their place in the file: count from the
    // start (or from here when the target lies ahead).
    if (target < position_ || readFailed_) {
        if (!seekable_) return 0;
        if (mark_.set && mark_.position <= target) {
            if (SeekRaw(mark_.position) == 0) return 0;
            damage_.clear();
            nextPcapNumber_ = mark_.nextNumber;
            pcap_ = mark_.layout;
            interfaces_ = mark_.interfaces;
            section_ = mark_.section;
            lastSeconds_ = mark_.lastSeconds;
            lastMilliseconds_ = mark_.lastMilliseconds;
            timeSeen_ = mark_.timeSeen;
        } else {
            if (SeekRaw(firstRecord_) == 0) return 0;
            RestartPcapFamily();
        }
    }
    CaptureFrame passed;
    bool isFrame = false;
    while (position_ < target)
        if (StepPcapFamily(&passed, &isFrame) != ReadStatus::Frame) return 0;
    return position_ == target ? 1 : 0;
}

void CaptureReader::MarkHere() {
    if (format_ != CaptureFormat::Pcap && format_ != CaptureFormat::Pcapng) return;
    // A frame read ahead is not consumed yet: the mark is where it starts,
    // with the state from before it.
    if (primed_) return;
    mark_.set = true;
    mark_.position = position_;
    mark_.nextNumber = nextPcapNumber_;
    mark_.layout = pcap_;
    mark_.interfaces = interfaces_;
    mark_.section = section_;
    mark_.lastSeconds = lastSeconds_;
    mark_.lastMilliseconds = lastMilliseconds_;
    mark_.timeSeen = timeSeen_;
}

int CaptureReader::ReadFrameAt(int64_t offset, uint32_t *sequence, uint32_t *timestamp, uint8_t *buffer,
                               uint32_t *size) {
    if (format_ != CaptureFormat::Pcap && format_ != CaptureFormat::Pcapng)
        return ReadFrame(offset, sequence, timestamp, buffer, size);
    if (offset < firstRecord_ || Seek(offset) == 0) return 0;
    CaptureFrame frame;
    if (Next(&frame) != ReadStatus::Frame || frame.offset != offset) return 0;
    if (buffer != nullptr) {
        const uint32_t take = std::min(static_cast<uint32_t>(frame.data.size()), size != nullptr ? *size : 0u);
        std::memcpy(buffer, frame.data.data(), take);
        if (size != nullptr) *size = take;
    }
    if (sequence != nullptr) *sequence = frame.sequence;
    if (timestamp != nullptr) *timestamp = frame.timestamp;
    return 1;
}

void CaptureReader::RestartPcapFamily() {
    nextPcapNumber_ = 1;
    interfaces_.clear();
    section_ = 0;
    damage_.clear();
}

ReadStatus CaptureReader::StepPcapFamily(CaptureFrame *frame, bool *isFrame) {
    if (format_ == CaptureFormat::Pcapng) return StepPcapng(frame, isFrame);
    *isFrame = true;
    return NextPcap(frame);
}

int CaptureReader::ReadFrame(int64_t offset, uint32_t *sequence, uint32_t *timestamp, uint8_t *buffer,
                             uint32_t *size) const {
    if (fd_ < 0 || offset < 0 || format_ == CaptureFormat::Pcap || format_ == CaptureFormat::Pcapng) return 0;
    uint8_t header[kRecordHeaderSize];
    if (ReadAt(fd_, header, sizeof header, offset) < sizeof header) return 0;
    uint32_t length = LoadLe32(header + offsetof(CaptureRecordHeader, length));
    if (buffer != nullptr) {
        uint32_t take = std::min(length, size != nullptr ? *size : 0u);
        if (ReadAt(fd_, buffer, take, offset + static_cast<int64_t>(kRecordHeaderSize)) < take) return 0;
        if (size != nullptr) *size = take;
    }
    if (sequence != nullptr) *sequence = LoadLe32(header + offsetof(CaptureRecordHeader, sequence));
    if (timestamp != nullptr) *timestamp = LoadLe32(header + offsetof(CaptureRecordHeader, timestamp));
    return 1;
}

} // namespace qmx
