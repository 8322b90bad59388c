// capture_reader_pcapng.cpp - CaptureReader's pcapng blocks: section headers
// set the byte order and start a new list of interfaces, interface
// descriptions add to it, packet blocks become frames. Every length is
// checked against the block that holds it; a block whose lengths lie ends
// the file with damage() saying what was wrong.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "capture_reader.h"

namespace qmx {

namespace {

constexpr size_t kMaxNotices = 64;
// Interface descriptions are read up to this many bytes; options beyond it
// (comments, names) are passed over.
constexpr uint32_t kInterfaceBodyLimit = 1024;
constexpr uint16_t kLinkEthernet = 1;

} // namespace

ReadStatus CaptureReader::Damaged(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    damage_ = text;
    return ReadStatus::CutShort;
}

void CaptureReader::Notice(const char *format, ...) {
    if (notices_.size() >= kMaxNotices) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    notices_.emplace_back(text);
}

ReadStatus CaptureReader::NextPcapng(CaptureFrame *frame) {
    bool isFrame = false;
    for (;;) {
        ReadStatus status = StepPcapng(frame, &isFrame);
        if (status != ReadStatus::Frame || isFrame) return status;
    }
}

ReadStatus CaptureReader::StepPcapng(CaptureFrame *frame, bool *isFrame) {
    *isFrame = false;
    if (!damage_.empty()) return ReadStatus::CutShort;
    const int64_t offset = position_;
    const long long at = static_cast<long long>(offset);
    uint8_t head[8];
    ReadStatus status = ReadFields(head, sizeof head);
    if (status != ReadStatus::Frame) return status;
    if (LoadLe32(head) == kPcapngSectionHeader) {
        status = PcapngSectionHeader(offset, head);
        if (status != ReadStatus::Frame) return status;
    } else if (section_ == 0) {
        return Damaged("the pcapng file does not start with a section header");
    }
    const uint32_t type = Field32(head);
    const uint32_t length = Field32(head + 4);
    if (length < kPcapngBlockOverhead || length % 4 != 0)
        return Damaged("the pcapng block at offset %lld claims a length of %u bytes", at, length);
    uint32_t body = length - kPcapngBlockOverhead;
    if (type == kPcapngSectionHeader) {
        body -= 16; // read by PcapngSectionHeader: byte-order magic, version, section length
    } else if (type == kPcapngInterface) {
        if (body < 8) return Damaged("the interface description at offset %lld is cut short by its length", at);
        if (interfaces_.size() >= kPcapngMaxInterfaces)
            return Damaged("section %u describes more than %u interfaces", section_, kPcapngMaxInterfaces);
        uint8_t fields[kInterfaceBodyLimit];
        uint32_t take = std::min(body, kInterfaceBodyLimit);
        status = ReadFields(fields, take);
        if (status != ReadStatus::Frame) return status == ReadStatus::End ? ReadStatus::CutShort : status;
        PcapngInterface interface;
        ParsePcapngInterface(std::span<const uint8_t>(fields, take), pcap_.swapped, &interface);
        if (!interface.resolutionSupported)
            Notice("pcapng interface %zu of section %u has a time stamp resolution finer than this reader counts; "
                   "its frame times are in microseconds as if none were given",
                   interfaces_.size(), section_);
        interfaces_.push_back(interface);
        body -= take;
    } else if (type == kPcapngEnhancedPacket || type == kPcapngSimplePacket) {
        status = PcapngPacket(type, body, frame, isFrame);
        if (status != ReadStatus::Frame) return status;
        frame->offset = offset;
        body = 0;
    }
    if (Skip(body) < body) return readFailed_ ? ReadStatus::Error : ReadStatus::CutShort;
    uint8_t tail[4];
    status = ReadFields(tail, sizeof tail);
    if (status != ReadStatus::Frame) return status == ReadStatus::End ? ReadStatus::CutShort : status;
    if (Field32(tail) != length) {
        *isFrame = false;
        return Damaged("the pcapng block at offset %lld ends with length %u instead of %u", at, Field32(tail), length);
    }
    return ReadStatus::Frame;
}

// A section header: its byte-order magic decides how every later field of
// the section is read; its interfaces start afresh.
ReadStatus CaptureReader::PcapngSectionHeader(int64_t offset, const uint8_t *head) {
    const long long at = static_cast<long long>(offset);
    uint8_t fields[16]; // byte-order magic, major, minor, section length
    ReadStatus status = ReadFields(fields, sizeof fields);
    if (status != ReadStatus::Frame) return status == ReadStatus::End ? ReadStatus::CutShort : status;
    uint32_t magic = LoadLe32(fields);
    if (magic == kPcapngByteOrderMagic)
        pcap_.swapped = false;
    else if (__builtin_bswap32(magic) == kPcapngByteOrderMagic)
        pcap_.swapped = true;
    else
        return Damaged("the pcapng section header at offset %lld has no byte-order magic", at);
    if (Field32(head + 4) < kPcapngBlockOverhead + sizeof fields)
        return Damaged("the pcapng section header at offset %lld claims a length of %u bytes", at, Field32(head + 4));
    uint16_t major = Field16(fields + 4), minor = Field16(fields + 6);
    if (major != 1) return Damaged("pcapng version %u.%u (section at offset %lld) is not supported", major, minor, at);
    interfaces_.clear();
    ++section_;
    return ReadStatus::Frame;
}

ReadStatus CaptureReader::PcapngPacket(uint32_t type, uint32_t body, CaptureFrame *frame, bool *isFrame) {
    const long long at = static_cast<long long>(position_ - 8);
    const bool enhanced = type == kPcapngEnhancedPacket;
    uint8_t fields[kPcapngEnhancedFields];
    const uint32_t fixed = enhanced ? kPcapngEnhancedFields : 4;
    if (body < fixed) return Damaged("the packet block at offset %lld is cut short by its length", at);
    ReadStatus status = ReadFields(fields, fixed);
    if (status != ReadStatus::Frame) return status == ReadStatus::End ? ReadStatus::CutShort : status;

    uint32_t interfaceId = enhanced ? Field32(fields) : 0;
    if (interfaceId >= interfaces_.size())
        return Damaged("the packet block at offset %lld names interface %u, which its section does not describe", at,
                       interfaceId);
    const PcapngInterface &interface = interfaces_[interfaceId];
    uint32_t captured;
    if (enhanced) {
        captured = Field32(fields + 12);
        if (PcapngPadded(captured) > body - fixed || captured > body - fixed)
            return Damaged("the packet block at offset %lld claims %u captured bytes in a block of %u", at, captured,
                           body + kPcapngBlockOverhead);
        uint64_t units = static_cast<uint64_t>(Field32(fields + 4)) << 32 | Field32(fields + 8);
        PcapngTime(interface, units, &lastSeconds_, &lastMilliseconds_);
        timeSeen_ = true;
    } else {
        // A simple packet holds the original length only: the bytes are
        // what the block and the interface's snap length leave.
        captured = std::min(Field32(fields), body - fixed);
        if (interface.snapLength != 0) captured = std::min(captured, interface.snapLength);
    }
    const uint32_t sequence = nextPcapNumber_++;
    if (interface.linkType != kLinkEthernet) {
        uint64_t key = static_cast<uint64_t>(section_) << 32 | interfaceId;
        if (std::find(noticedInterfaces_.begin(), noticedInterfaces_.end(), key) == noticedInterfaces_.end() &&
            notices_.size() < kMaxNotices) {
            noticedInterfaces_.push_back(key);
            Notice("pcapng interface %u of section %u has link type %u, not Ethernet: its frames are left out",
                   interfaceId, section_, interface.linkType);
        }
        if (Skip(body - fixed) < body - fixed) return readFailed_ ? ReadStatus::Error : ReadStatus::CutShort;
        return ReadStatus::Frame;
    }
    status = ReadData(captured, kMaxWrittenFrame, frame);
    if (status != ReadStatus::Frame) return status;
    if (Skip(body - fixed - captured) < body - fixed - captured)
        return readFailed_ ? ReadStatus::Error : ReadStatus::CutShort;
    frame->sequence = sequence;
    frame->timestamp = Milliseconds(lastSeconds_, lastMilliseconds_, &frame->timeClamped);
    *isFrame = true;
    return ReadStatus::Frame;
}

} // namespace qmx
