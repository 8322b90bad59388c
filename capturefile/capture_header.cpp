// capture_header.cpp - the capture file's header bytes and the local times
// it holds.
#include <cstring>

#include "capture_file.h"

namespace qmx {

void EncodeCaptureHeader(const CaptureStartTime &start, std::span<uint8_t, kCaptureHeaderSize> out) {
    std::memset(out.data(), 0, out.size());
    std::memcpy(out.data() + offsetof(CaptureFileHeader, magic), kCaptureMagic, sizeof kCaptureMagic);
    const uint16_t fields[8] = {start.year, start.month,  start.dayOfWeek, start.day,
                                start.hour, start.minute, start.second,    start.milliseconds};
    uint8_t *p = out.data() + offsetof(CaptureFileHeader, year);
    for (uint16_t field : fields) {
        StoreLe16(p, field);
        p += 2;
    }
}

bool DecodeCaptureHeader(std::span<const uint8_t> bytes, CaptureStartTime *start) {
    if (bytes.size() < sizeof kCaptureMagic || std::memcmp(bytes.data(), kCaptureMagic, sizeof kCaptureMagic) != 0)
        return false;
    if (start == nullptr) return true;
    uint16_t fields[8] = {};
    for (size_t i = 0; i < 8; ++i) {
        size_t at = offsetof(CaptureFileHeader, year) + 2 * i;
        if (at + 2 <= bytes.size()) fields[i] = LoadLe16(bytes.data() + at);
    }
    *start = CaptureStartTime{fields[0], fields[1], fields[2], fields[3],
                              fields[4], fields[5], fields[6], fields[7]};
    return true;
}

CaptureStartTime LocalCaptureTime(time_t seconds, uint32_t milliseconds) {
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) return CaptureStartTime{};
    return CaptureStartTime{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                            static_cast<uint16_t>(local.tm_wday),         static_cast<uint16_t>(local.tm_mday),
                            static_cast<uint16_t>(local.tm_hour),         static_cast<uint16_t>(local.tm_min),
                            static_cast<uint16_t>(local.tm_sec),          static_cast<uint16_t>(milliseconds % 1000)};
}

time_t LocalMidnight(const CaptureStartTime &start) {
    struct tm local {};
    local.tm_year = start.year - 1900;
    local.tm_mon = start.month - 1;
    local.tm_mday = start.day;
    local.tm_isdst = -1; // whatever daylight saving time says for that day
    return mktime(&local);
}

} // namespace qmx
