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
// bytes cut to the 1514 that the monitor writes. pcapng packets are numbered
// by their place among all packet blocks of the file, so the numbers match
// other tools' even where non-Ethernet frames are left out.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture_file.h"
#include "pcapng_format.h"

namespace qmx {

enum class CaptureFormat {
    QmxFile,     // a capture file with the header
    BareRecords, // capture records from offset 0, no header
    Pcap,
    Pcapng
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
    CutShort, // the file ends inside a record (or, with damage(), a record's
              // lengths lie); the record and the rest of the file are dropped
    Error     // the file could not be read (error() tells why)
};

class CaptureReader {
public:
    CaptureReader();
    ~CaptureReader();
    CaptureReader(const CaptureReader &) = delete;
    CaptureReader &operator=(const CaptureReader &) = delete;

    // Opens a file ("-": standard input) and recognises its format. 1 on
    // success; 0 with a message for the user in *error (a file that cannot
    // be opened, or a pcap variant this reader does not take).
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
    int64_t position() const { return primed_ ? primedOffset_ : position_; }
    // After ReadStatus::CutShort: empty when the file simply ended inside a
    // record, else what was wrong with the record's lengths.
    const std::string &damage() const { return damage_; }
    // Things worth telling the user that did not stop the reading (a pcapng
    // interface whose frames are left out), oldest first; false when none
    // is waiting. Each is given once.
    bool TakeNotice(std::string *text);
    // The errno of the last failed read (after ReadStatus::Error).
    int error() const { return error_; }

    // Moves to the record at offset; 0 means the first record (after the
    // header, when there is one). 1 on success. A pcap or pcapng file is
    // rescanned from its start to count frame numbers when the offset lies
    // behind; standard input cannot move back.
    int Seek(int64_t offset);

    ReadStatus Next(CaptureFrame *frame);

    // Reads the record at offset of a capture file (not pcap or pcapng) without
    // moving the iteration: sequence, timestamp and min(length, *size)
    // frame bytes when buffer is given; *size becomes that number. 1 on
    // success, 0 for a pcap file, a bad offset or a record the file cuts short.
    int ReadFrame(int64_t offset, uint32_t *sequence, uint32_t *timestamp, uint8_t *buffer,
                  uint32_t *size) const;

    // ReadFrame for every format: a pcap or pcapng frame is found by moving
    // the iteration to it (Seek), which numbers it as the file's reading
    // does. 1 on success, 0 when no frame starts at offset.
    int ReadFrameAt(int64_t offset, uint32_t *sequence, uint32_t *timestamp, uint8_t *buffer, uint32_t *size);

    // For reading a pcap file's records on several threads (each thread
    // walking a part of the file it read itself); these calls are safe on
    // any thread once Open has returned, beside the reading.
    //
    // Bytes of the file at offset into out, without moving the iteration;
    // returns how many were read (short at the end of the file).
    size_t ReadBytesAt(int64_t offset, std::span<uint8_t> out) const;
    // pcap: the frame of the record at the start of bytes (its 16-byte
    // header and its data) as Next hands it out, but without offset and
    // number and with its data in bytes. Returns the record's size, or 0
    // when bytes does not hold all of it.
    size_t PcapRecordFrame(std::span<const uint8_t> bytes, CaptureFrame *frame) const;
    // pcap: a record with the fields of the file's frames could start at
    // the start of bytes (a guess at record boundaries: an Ethernet header
    // to 256 KiB, a fraction below one second, a time within a year of the
    // first frame's day).
    bool PlausiblePcapRecord(std::span<const uint8_t> bytes) const;
    // pcap: the reading goes on at offset, where a record starts whose frame
    // is number `number` (as found by such a reading). 1 on success.
    int ResumePcapAt(int64_t offset, uint32_t number);

    // pcap and pcapng: remembers the reading's place (frame number, the
    // section's byte order and interfaces), so that a Seek back to it or
    // past it starts there instead of counting frames from the file's start.
    // The monitor marks the start of the page it shows.
    void MarkHere();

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
    // the rest passed over. inPlace: the record ends the read, so a record
    // that is wholly buffered is handed out from the read-ahead buffer.
    ReadStatus ReadData(uint32_t stored, uint32_t limit, CaptureFrame *frame, bool inPlace = false);
    ReadStatus NextQmx(CaptureFrame *frame);
    ReadStatus NextPcap(CaptureFrame *frame);
    // One pcapng block; *isFrame tells whether it gave a frame.
    ReadStatus StepPcapng(CaptureFrame *frame, bool *isFrame);
    ReadStatus NextPcapng(CaptureFrame *frame);
    // One record of a pcap or pcapng file, frame or not (Seek counts them).
    ReadStatus StepPcapFamily(CaptureFrame *frame, bool *isFrame);
    ReadStatus PcapngSectionHeader(int64_t offset, const uint8_t *head);
    ReadStatus PcapngPacket(uint32_t type, uint32_t body, CaptureFrame *frame, bool *isFrame);
    ReadStatus Damaged(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void Notice(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Bytes buffered from the current position on, reading more until n are
    // there or the input ends (n at most the buffer's size); returns how many.
    size_t Peek(size_t n);
    int OpenPcap(const uint8_t *head, size_t got, std::string *error);
    // Reads the first frame ahead, for the start time, and keeps it for Next.
    void PrimeFirstFrame();
    void RestartPcapFamily();
    uint16_t Field16(const uint8_t *p) const;
    // A pcap record header's time: seconds and milliseconds.
    void PcapTime(const uint8_t *header, int64_t *seconds, uint32_t *milliseconds) const;
    uint32_t Milliseconds(int64_t seconds, uint32_t milliseconds, bool *clamped) const;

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
    bool seekable_ = true;

    // The time of the last pcap or pcapng frame read, before it became
    // milliseconds since midnight; a simple packet block carries none and
    // takes it over.
    int64_t lastSeconds_ = 0;
    uint32_t lastMilliseconds_ = 0;
    bool timeSeen_ = false;

    // Where MarkHere was called, with what reading on from there needs.
    struct Mark {
        bool set = false;
        int64_t position = 0;
        uint32_t nextNumber = 1;
        PcapLayout layout;
        std::vector<PcapngInterface> interfaces;
        uint32_t section = 0;
        int64_t lastSeconds = 0;
        uint32_t lastMilliseconds = 0;
        bool timeSeen = false;
    };
    Mark mark_;

    // The first pcap-family frame, read ahead by Open.
    bool primed_ = false;
    int64_t primedOffset_ = 0;
    ReadStatus primedStatus_ = ReadStatus::End;
    CaptureFrame primedFrame_;

    // pcapng: the current section's interfaces and how many sections came.
    std::vector<PcapngInterface> interfaces_;
    uint32_t section_ = 0;
    std::string damage_;
    std::vector<std::string> notices_;       // at most kMaxNotices
    std::vector<uint64_t> noticedInterfaces_; // section << 32 | interface
    size_t noticesTaken_ = 0;

    // Read-ahead: bytes [bufferStart_, bufferEnd_) of buffer_ are the file
    // from position_ on. Not zero-filled, so that a reader costs no page
    // faults before it reads.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    std::array<uint8_t, kReaderFrameBuffer> frame_{};
};

} // namespace qmx
