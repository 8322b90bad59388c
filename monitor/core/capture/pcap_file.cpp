// pcap_file.cpp - checking pcap file headers and writing pcap files.
#include "pcap_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture_file.h"

namespace qmx {

namespace {

constexpr uint32_t kPcapMagicModified = 0xA1B2CD34;
constexpr uint32_t kPcapNgMagic = 0x0A0D0D0A;

bool IsMagic(uint32_t little, uint32_t magic) { return little == magic || __builtin_bswap32(little) == magic; }

} // namespace

bool IsPcapFamilyMagic(const uint8_t *first4) {
    uint32_t v = LoadLe32(first4);
    return IsMagic(v, kPcapMagicMicro) || IsMagic(v, kPcapMagicNano) || IsMagic(v, kPcapMagicModified) ||
           v == kPcapNgMagic;
}

const char *ParsePcapFileHeader(std::span<const uint8_t> header, PcapFileInfo *info) {
    if (header.size() < 4) return "not a pcap file";
    uint32_t magic = LoadLe32(header.data());
    if (magic == kPcapNgMagic) return "a pcapng file: only pcap files and capture files can be read";
    if (IsMagic(magic, kPcapMagicModified)) return "a modified pcap file (magic a1b2cd34), which is not supported";
    if (!IsMagic(magic, kPcapMagicMicro) && !IsMagic(magic, kPcapMagicNano)) return "not a pcap file";
    if (header.size() < sizeof(PcapFileHeader)) return "the pcap file header is cut short";
    bool swapped = magic != kPcapMagicMicro && magic != kPcapMagicNano;
    auto field16 = [&](size_t at) {
        uint16_t v = LoadLe16(header.data() + at);
        return swapped ? __builtin_bswap16(v) : v;
    };
    auto field32 = [&](size_t at) {
        uint32_t v = LoadLe32(header.data() + at);
        return swapped ? __builtin_bswap32(v) : v;
    };
    if (field16(offsetof(PcapFileHeader, versionMajor)) != 2) return "a pcap version other than 2, which is not supported";
    if (field32(offsetof(PcapFileHeader, linkType)) != kPcapLinkEthernet)
        return "the pcap link type is not Ethernet (link type 1)";
    if (info != nullptr) {
        info->swapped = swapped;
        info->nanoseconds = (swapped ? __builtin_bswap32(magic) : magic) == kPcapMagicNano;
    }
    return nullptr;
}

// ---- Writer ------------------------------------------------------------------

PcapWriter::PcapWriter() : buffer_(64 * 1024) {}

PcapWriter::~PcapWriter() { Close(); }

int PcapWriter::Create(const char *path) {
    Close();
    failed_ = false;
    fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return 0;
    PcapFileHeader header{kPcapMagicMicro, 2, 4, 0, 0, kPcapSnapLength, kPcapLinkEthernet};
    return Put(&header, sizeof header) ? 1 : 0;
}

int PcapWriter::WriteFrame(int64_t seconds, uint32_t microseconds, std::span<const uint8_t> frame,
                           uint32_t originalLength) {
    if (fd_ < 0 || failed_) return 0;
    PcapRecordHeader record{static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, UINT32_MAX)),
                            std::min<uint32_t>(microseconds, 999999), static_cast<uint32_t>(frame.size()),
                            std::max(originalLength, static_cast<uint32_t>(frame.size()))};
    return Put(&record, sizeof record) && Put(frame.data(), frame.size()) ? 1 : 0;
}

bool PcapWriter::Put(const void *data, size_t n) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (n > 0 && !failed_) {
        if (used_ == buffer_.size() && !Flush()) break;
        size_t take = std::min(n, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes, take);
        used_ += take;
        bytes += take;
        n -= take;
    }
    return !failed_;
}

bool PcapWriter::Flush() {
    if (!failed_ && used_ > 0 && !WriteFully(fd_, buffer_.data(), used_)) failed_ = true;
    used_ = 0;
    return !failed_;
}

int PcapWriter::Close() {
    if (fd_ < 0) return failed_ ? 0 : 1;
    Flush();
    if (close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return failed_ ? 0 : 1;
}

} // namespace qmx
