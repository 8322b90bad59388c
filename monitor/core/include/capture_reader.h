// capture_reader.h - reading frames back from a file: a capture file (with
// the "QMXC" header or bare records from offset 0) or a pcap file (Ethernet
// link type, microsecond or nanosecond times, either byte order).
//
// A reader iterates the file's records in order through one fixed buffer, so
// memory stays flat whatever the file's size. Every length read from the file
// is checked before it is used: a record longer than the frame buffer is cut
// to it, and a record that the end of the file cuts short is reported and not
// handed out. pcap frames get the monitor's view of a frame: numbered from 1,
// time stamps in milliseconds since local midnight of the first frame's day,
// bytes cut to the 1514 that the monitor writes.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "capture_file.h"

namespace qmx {

enum class CaptureFormat {
    QmxFile,     // a capture file with the header
    BareRecords, // capture records from offset 0, no header
    Pcap
};

// One frame as read from a file. `data` points into the reader's buffer and
// stays valid until the next call on the reader.
struct CaptureFrame {
    int64_t offset = 0;          // the record's offset in the file: the frame's key
    uint32_t sequence = 0;       // the frame's number
    uint32_t timestamp = 0;      // milliseconds
    uint32_t storedLength = 0;   // frame bytes the record holds
    std::span<const uint8_t> data; // the frame, cut to the reader's buffer
    bool timeClamped = false;    // pcap: the time did not fit 0 to 2^32-1 ms
    bool cut() const { return data.size() < storedLength; }
};

enum class ReadStatus {
    Frame,    // a frame was read
    End,      // the file ends at a record boundary
    CutShort, // the file ends inside a record; the partial record is dropped
    Error     // the file could not be read (error() tells why)
};

class CaptureReader {
public:
    CaptureReader();
    ~CaptureReader();
    CaptureReader(const CaptureReader &) = delete;
    CaptureReader &operator=(const CaptureReader &) = delete;

    // Opens a file and recognises its format. 1 on success; 0 with a
    // message for the user in *error (a file that cannot be opened, or a
    // pcap variant this reader does not take).
    int Open(const char *path, std::string *error);
    void Close();

    CaptureFormat format() const { return format_; }
    // The capture's local start time: the header's; for pcap the first
    // frame's; for bare records the file's modification time.
    const CaptureStartTime &startTime() const { return startTime_; }
    // Local midnight of the start time's day: the zero of the frames' times.
    time_t midnight() const { return midnight_; }
    int64_t firstRecordOffset() const { return firstRecord_; }
    int64_t fileSize() const { return fileSize_; }
    // Offset of the next record Next() reads.
    int64_t position() const { return position_; }
    // The errno of the last failed read (after ReadStatus::Error).
    int error() const { return error_; }

    // Moves to the record at offset; 0 means the first record (after the
    // header, when there is one). 1 on success. A pcap file is rescanned
    // from its start to count frame numbers when the offset lies behind.
    int Seek(int64_t offset);

    ReadStatus Next(CaptureFrame *frame);

    // Reads the record at offset of a capture file (not pcap) without
    // moving the iteration: sequence, timestamp and min(length, *size)
    // frame bytes when buffer is given; *size becomes that number. 1 on
    // success, 0 for a pcap file, a bad offset or a record the file cuts short.
    int ReadFrame(int64_t offset, uint32_t *sequence, uint32_t *timestamp, uint8_t *buffer,
                  uint32_t *size) const;

private:
    struct PcapLayout {
        bool swapped = false;
        bool nanoseconds = false;
    };
    // Exactly n bytes into out; returns the bytes read (short at the end).
    size_t ReadExact(uint8_t *out, size_t n);
    size_t Skip(uint64_t n);
    int SeekRaw(int64_t offset);
    uint32_t Field32(const uint8_t *p) const;
    // A record's fixed fields: Frame when all n bytes were read.
    ReadStatus ReadFields(uint8_t *fields, size_t n);
    // A record's `stored` frame bytes: up to `limit` into the frame buffer,
    // the rest passed over.
    ReadStatus ReadData(uint32_t stored, uint32_t limit, CaptureFrame *frame);
    ReadStatus NextQmx(CaptureFrame *frame);
    ReadStatus NextPcap(CaptureFrame *frame);
    int OpenPcap(const uint8_t *head, size_t got, std::string *error);
    uint32_t PcapMilliseconds(uint32_t seconds, uint32_t fraction, bool *clamped) const;

    int fd_ = -1;
    CaptureFormat format_ = CaptureFormat::BareRecords;
    PcapLayout pcap_;
    CaptureStartTime startTime_;
    time_t midnight_ = 0;
    int64_t firstRecord_ = 0;
    int64_t fileSize_ = 0;
    int64_t position_ = 0;
    uint32_t nextPcapNumber_ = 1;
    bool readFailed_ = false;
    int error_ = 0;

    // Read-ahead: bytes [bufferStart_, bufferEnd_) of buffer_ are the file
    // from position_ on.
    std::vector<uint8_t> buffer_;
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    std::array<uint8_t, kReaderFrameBuffer> frame_{};
};

} // namespace qmx
