// pcap_file.cpp - checking pcap file headers and writing pcap and pcapng
// files.
#include "pcap_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture_file.h"
#include "pcapng_format.h"

namespace qmx {

namespace {

constexpr uint32_t kPcapMagicModified = 0xA1B2CD34;

bool IsMagic(uint32_t little, uint32_t magic) { return little == magic || __builtin_bswap32(little) == magic; }

} // namespace

bool IsPcapFamilyMagic(const uint8_t *first4) {
    uint32_t v = LoadLe32(first4);
    return IsMagic(v, kPcapMagicMicro) || IsMagic(v, kPcapMagicNano) || IsMagic(v, kPcapMagicModified) ||
           v == kPcapngSectionHeader;
}

const char *ParsePcapFileHeader(std::span<const uint8_t> header, PcapFileInfo *info) {
    if (header.size() < 4) return "not a pcap file";
    uint32_t magic = LoadLe32(header.data());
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

int PcapWriter::Create(const char *path, PcapFlavor flavor) {
    Close();
    failed_ = false;
    flavor_ = flavor;
    fd_ = output_.Open(path);
    if (fd_ < 0) return 0;
    if (flavor_ == PcapFlavor::Pcap) {
        PcapFileHeader header{kPcapMagicMicro, 2, 4, 0, 0, kPcapSnapLength, kPcapLinkEthernet};
        return Put(&header, sizeof header) ? 1 : 0;
    }
    // A section of unknown length (-1) and one Ethernet interface without
    // options: microsecond time stamps.
    // The word 1 after the magic is version 1.0: major 1, minor 0.
    const uint32_t section[7] = {kPcapngSectionHeader, 28, kPcapngByteOrderMagic, 1, 0xFFFFFFFF, 0xFFFFFFFF, 28};
    const uint32_t interface[5] = {kPcapngInterface, 20, kPcapLinkEthernet, kPcapSnapLength, 20};
    uint8_t bytes[sizeof section + sizeof interface];
    size_t at = 0;
    for (uint32_t word : section) StoreLe32(bytes + (at++) * 4, word);
    for (uint32_t word : interface) StoreLe32(bytes + (at++) * 4, word);
    return Put(bytes, sizeof bytes) ? 1 : 0;
}

int PcapWriter::WriteFrame(int64_t seconds, uint32_t microseconds, std::span<const uint8_t> frame,
                           uint32_t originalLength) {
    if (fd_ < 0 || failed_) return 0;
    const uint32_t captured = static_cast<uint32_t>(frame.size());
    const uint32_t original = std::max(originalLength, captured);
    microseconds = std::min<uint32_t>(microseconds, 999999);
    if (flavor_ == PcapFlavor::Pcap) {
        PcapRecordHeader record{static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, UINT32_MAX)), microseconds,
                                captured, original};
        return Put(&record, sizeof record) && Put(frame.data(), frame.size()) ? 1 : 0;
    }
    const uint64_t units = static_cast<uint64_t>(std::max<int64_t>(seconds, 0)) * 1000000 + microseconds;
    const uint32_t length = kPcapngBlockOverhead + kPcapngEnhancedFields + PcapngPadded(captured);
    uint8_t head[28];
    const uint32_t words[7] = {kPcapngEnhancedPacket, length, 0, static_cast<uint32_t>(units >> 32),
                               static_cast<uint32_t>(units), captured, original};
    for (size_t i = 0; i < 7; ++i) StoreLe32(head + i * 4, words[i]);
    static const uint8_t kPadding[3] = {};
    uint8_t tail[4];
    StoreLe32(tail, length);
    return Put(head, sizeof head) && Put(frame.data(), frame.size()) &&
                   Put(kPadding, PcapngPadded(captured) - captured) && Put(tail, sizeof tail)
               ? 1
               : 0;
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
    // A file that lost bytes may end inside a record: it never takes the
    // place of what stood there.
    if (failed_) output_.Abandon();
    else if (!output_.Commit()) failed_ = true;
    return failed_ ? 0 : 1;
}

void PcapWriter::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    used_ = 0;
    output_.Abandon();
}

} // namespace qmx
