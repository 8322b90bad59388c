// capture_bytes.h - test helpers: capture and pcap files built byte by byte
// in a private temporary directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture_file.h"
#include "netns_lab.h"
#include "pcap_file.h"

namespace qmx::testing {

// 2024-03-08 (a Friday) 10:00:00 UTC, and midnight of that day in UTC.
inline constexpr uint32_t kTen = 1709892000;
inline constexpr uint32_t kMidnight = 1709856000;

// A temporary directory, removed with everything in it when the object ends.
using zephrane::testing::TempDir;

// Sets TZ for the life of the object and restores the zone before.
class ZoneGuard {
public:
    explicit ZoneGuard(const char *zone);
    ~ZoneGuard();
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    bool hadZone_ = false;
    std::string old_;
};

void AppendLe32(std::vector<uint8_t> &out, uint32_t v);
// The bytes of one capture record.
void AppendRecord(std::vector<uint8_t> &out, uint32_t sequence, uint32_t timestamp, const std::vector<uint8_t> &frame);
// A capture file (or bare records when withHeader is false) of n records
// numbered from 1, frame i of 60 bytes filled with the low byte of i.
std::vector<uint8_t> NumberedCapture(uint32_t n, bool withHeader);
// A frame of n bytes, byte k = (seed + k) mod 256.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed);

// A pcap file built field by field, in either byte order.
struct PcapBuilder {
    bool bigEndian = false;
    uint32_t magic = kPcapMagicMicro;
    uint32_t linkType = kPcapLinkEthernet;
    uint16_t major = 2;
    std::vector<uint8_t> bytes;

    void Put16(uint16_t v);
    void Put32(uint32_t v);
    PcapBuilder &Header();
    PcapBuilder &Frame(uint32_t seconds, uint32_t fraction, const std::vector<uint8_t> &data);
};

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadFile(const std::string &path);

} // namespace qmx::testing
