// capture_file.h - the monitor's capture file: the 32-byte header with the
// magic "QMXC" and the local start time, the per-frame CaptureRecord, and the
// writer that appends records as frames arrive.
//
// On disk every integer is little-endian; the file is the header followed by
// records back to back, with no count, index or trailer. The writer is
// unbuffered on purpose: each field is one write, so a record is in the file
// (for a reader that views it meanwhile) as soon as WriteCaptureRecord
// returns. Reading is in capture_reader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>

namespace qmx {

inline constexpr uint8_t kCaptureMagic[4] = {'Q', 'M', 'X', 'C'};
inline constexpr size_t kCaptureHeaderSize = 32;
inline constexpr size_t kRecordHeaderSize = 12;
// The driver interface delivers no longer frame, so the monitor writes none.
inline constexpr uint32_t kMaxWrittenFrame = 1514;
// The file reader's frame buffer; a longer record is cut to it.
inline constexpr uint32_t kReaderFrameBuffer = 1520;

// The local date and time at which a capture started, as the header holds it.
struct CaptureStartTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1 to 12
    uint16_t dayOfWeek = 0;  // 0 = Sunday
    uint16_t day = 0;        // of the month
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// The header's byte layout (little-endian on disk).
struct CaptureFileHeader {
    uint8_t magic[4];
    uint8_t reserved[12];
    uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
static_assert(sizeof(CaptureFileHeader) == kCaptureHeaderSize);
static_assert(offsetof(CaptureFileHeader, reserved) == 4);
static_assert(offsetof(CaptureFileHeader, year) == 16);
static_assert(offsetof(CaptureFileHeader, dayOfWeek) == 20);
static_assert(offsetof(CaptureFileHeader, milliseconds) == 30);

// The fixed part of a CaptureRecord; `length` frame bytes follow it.
struct CaptureRecordHeader {
    uint32_t sequence;
    uint32_t timestamp;  // milliseconds
    uint32_t length;
};
static_assert(sizeof(CaptureRecordHeader) == kRecordHeaderSize);
static_assert(offsetof(CaptureRecordHeader, timestamp) == 4);
static_assert(offsetof(CaptureRecordHeader, length) == 8);

// The 32 header bytes for a start time.
void EncodeCaptureHeader(const CaptureStartTime &start, std::span<uint8_t, kCaptureHeaderSize> out);
// True when the bytes begin with the magic; the start time is then taken
// from whatever of the 32 bytes is present (missing fields stay 0).
bool DecodeCaptureHeader(std::span<const uint8_t> bytes, CaptureStartTime *start);

// Local time of a moment (seconds since the epoch plus milliseconds).
CaptureStartTime LocalCaptureTime(time_t seconds, uint32_t milliseconds);
// The moment of local midnight at the start of the day `start` names.
time_t LocalMidnight(const CaptureStartTime &start);

// Little-endian field access shared by the capture file code.
inline void StoreLe16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t LoadLe16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadLe32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Writes all n bytes to fd, going on after short writes and signals; false
// on an error, with errno set. Shared by the file writers of the monitor.
bool WriteFully(int fd, const void *data, size_t n);

// Appends records to a capture file. One writer per file; not shared
// between threads. The file is closed when the writer ends.
class CaptureFileWriter {
public:
    CaptureFileWriter() = default;
    ~CaptureFileWriter();
    CaptureFileWriter(const CaptureFileWriter &) = delete;
    CaptureFileWriter &operator=(const CaptureFileWriter &) = delete;

    // Creates (or truncates) the file and writes the header with the local
    // time now, or with the given start time. 1 on success; 0 leaves no open
    // file (errno tells why).
    int CreateCaptureFile(const char *name);
    int CreateCaptureFile(const char *name, const CaptureStartTime &start);
    // The same on a descriptor open for writing, which the writer then owns
    // (an output opened through zephrane/output_file.h). -1 fails as a name
    // that cannot be created does, with errno kept.
    int CreateCaptureFile(int fd, const CaptureStartTime &start);

    // Appends one record: sequence, timestamp and length as one write each,
    // then the frame bytes. 1 on success, 0 when a write failed.
    int WriteCaptureRecord(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame);

    // Closes the file; 0 when the close reported an error.
    int Close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace qmx
