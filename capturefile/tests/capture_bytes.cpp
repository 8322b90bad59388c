// capture_bytes.cpp - building test capture files byte by byte.
#include "capture_bytes.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qmx::testing {

ZoneGuard::ZoneGuard(const char *zone) {
    const char *old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
}

ZoneGuard::~ZoneGuard() {
    if (hadZone_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

void AppendLe32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendRecord(std::vector<uint8_t> &out, uint32_t sequence, uint32_t timestamp, const std::vector<uint8_t> &frame) {
    AppendLe32(out, sequence);
    AppendLe32(out, timestamp);
    AppendLe32(out, static_cast<uint32_t>(frame.size()));
    out.insert(out.end(), frame.begin(), frame.end());
}

std::vector<uint8_t> NumberedCapture(uint32_t n, bool withHeader) {
    std::vector<uint8_t> out;
    if (withHeader) {
        out.resize(kCaptureHeaderSize);
        EncodeCaptureHeader(CaptureStartTime{2024, 3, 5, 8, 10, 0, 0, 0},
                            std::span<uint8_t, kCaptureHeaderSize>(out.data(), kCaptureHeaderSize));
    }
    for (uint32_t i = 1; i <= n; ++i)
        AppendRecord(out, i, i * 10, std::vector<uint8_t>(60, static_cast<uint8_t>(i)));
    return out;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> out(n);
    for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(seed + k);
    return out;
}

void PcapBuilder::Put16(uint16_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<uint8_t>(v >> (bigEndian ? 8 * (1 - i) : 8 * i)));
}

void PcapBuilder::Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (bigEndian ? 8 * (3 - i) : 8 * i)));
}

PcapBuilder &PcapBuilder::Header() {
    Put32(magic);
    Put16(major);
    Put16(4);
    Put32(0);       // time zone
    Put32(0);       // accuracy
    Put32(65535);   // snap length
    Put32(linkType);
    return *this;
}

PcapBuilder &PcapBuilder::Frame(uint32_t seconds, uint32_t fraction, const std::vector<uint8_t> &data) {
    Put32(seconds);
    Put32(fraction);
    Put32(static_cast<uint32_t>(data.size()));
    Put32(static_cast<uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace qmx::testing
