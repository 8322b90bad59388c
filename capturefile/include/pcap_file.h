// pcap_file.h - the pcap file format as the capture tools exchange it: the
// 24-byte file header and the 16-byte record header, the check of a header
// this suite can read (classic pcap, link type 1 Ethernet, microsecond or
// nanosecond times, either byte order), and a writer of such files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zephrane/output_file.h"

namespace qmx {

inline constexpr uint32_t kPcapMagicMicro = 0xA1B2C3D4;
inline constexpr uint32_t kPcapMagicNano = 0xA1B23C4D;
inline constexpr uint32_t kPcapLinkEthernet = 1;
inline constexpr uint32_t kPcapSnapLength = 65535;

struct PcapFileHeader {
    uint32_t magic;
    uint16_t versionMajor;
    uint16_t versionMinor;
    int32_t thisZone;
    uint32_t sigFigs;
    uint32_t snapLength;
    uint32_t linkType;
};
static_assert(sizeof(PcapFileHeader) == 24);
static_assert(offsetof(PcapFileHeader, versionMajor) == 4);
static_assert(offsetof(PcapFileHeader, snapLength) == 16);
static_assert(offsetof(PcapFileHeader, linkType) == 20);

struct PcapRecordHeader {
    uint32_t seconds;
    uint32_t fraction; // microseconds, or nanoseconds with kPcapMagicNano
    uint32_t capturedLength;
    uint32_t originalLength;
};
static_assert(sizeof(PcapRecordHeader) == 16);
static_assert(offsetof(PcapRecordHeader, fraction) == 4);
static_assert(offsetof(PcapRecordHeader, capturedLength) == 8);
static_assert(offsetof(PcapRecordHeader, originalLength) == 12);

struct PcapFileInfo {
    bool swapped = false;     // written in the other byte order
    bool nanoseconds = false;
};

// True when the first four bytes are a magic of the pcap family (pcap in
// any variant or byte order, or pcapng), readable or not.
bool IsPcapFamilyMagic(const uint8_t *first4);

// Checks a pcap file header. nullptr when this suite reads the file;
// otherwise the reason it does not, for the user.
const char *ParsePcapFileHeader(std::span<const uint8_t> header, PcapFileInfo *info);

// The two file formats of the capture tools that PcapWriter writes.
enum class PcapFlavor {
    Pcap,  // classic pcap
    Pcapng // one section, one Ethernet interface, enhanced packet blocks
};

// Writes a pcap or pcapng file (microsecond times, this host's byte order,
// link type Ethernet) through a fixed buffer. Not shared between threads.
class PcapWriter {
public:
    PcapWriter();
    ~PcapWriter();
    PcapWriter(const PcapWriter &) = delete;
    PcapWriter &operator=(const PcapWriter &) = delete;

    // Creates the file and writes the file header; "-" is standard output.
    // A regular file is written beside its name and takes that name on Close
    // (zephrane/output_file.h). 1 on success, 0 otherwise (errno tells why).
    int Create(const char *path, PcapFlavor flavor = PcapFlavor::Pcap);
    // Appends one frame; seconds are clamped to what pcap holds (0 to
    // 2^32-1). 1 on success, 0 once any write has failed.
    int WriteFrame(int64_t seconds, uint32_t microseconds, std::span<const uint8_t> frame,
                   uint32_t originalLength);
    // Writes what is buffered; false once any write has failed.
    bool Flush();
    // Writes what is buffered, closes and puts the file in place; 1 when
    // every write succeeded. After a failed write the file is dropped and
    // what stood at its name stays.
    int Close();
    // Closes and drops what was written; an old file of the name, a device
    // or a FIFO stays as it was.
    void Discard();

private:
    bool Put(const void *data, size_t n);

    int fd_ = -1;
    zephrane::OutputFile output_;
    PcapFlavor flavor_ = PcapFlavor::Pcap;
    bool failed_ = false;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
};

} // namespace qmx
