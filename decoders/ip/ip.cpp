// ip.cpp - the IPv4 decoder: the header's fixed fields (options are not
// decoded), the protocol byte as the next layer's key.
#include <algorithm>

#include "address_text.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "ip_entries.h"

namespace {

// Field positions from the layer's offset.
constexpr int32_t kVersionLengthAt = 0;
constexpr int32_t kTosAt = 1;
constexpr int32_t kTotalLengthAt = 2;
constexpr int32_t kIdAt = 4;
constexpr int32_t kFlagsFragmentAt = 6;
constexpr int32_t kTtlAt = 8;
constexpr int32_t kProtocolAt = 9;
constexpr int32_t kChecksumAt = 10;
constexpr int32_t kSourceAt = 12;
constexpr int32_t kDestinationAt = 16;
constexpr int32_t kFixedLength = 20;

constexpr uint16_t kFragmentOffsetMask = 0x1FFF;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryIP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                               SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    // A header cut short is not decoded; the frame ends at its Ethernet layer.
    if (!reader.has(offset, kFixedLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    uint8_t versionLength = *reader.u8(offset + kVersionLengthAt);
    // The layer never claims bytes past the frame (options cut off by the
    // capture): it then takes what is there.
    result->headerLength = std::min((versionLength & 0x0F) * 4, reader.remaining(offset));
    uint8_t protocol = *reader.u8(offset + kProtocolAt);
    // Only the first fragment of a datagram begins with the transport
    // header; a later one ends the chain here instead of being read as one.
    bool laterFragment = (*reader.u16be(offset + kFlagsFragmentAt) & kFragmentOffsetMask) != 0;
    if (!laterFragment) qmx::SetNextKey(result, reader.bytes(offset + kProtocolAt, 1), QMX_KEYSPACE_IP_PROTOCOL);
    // The fixed header, tested above, holds both addresses.
    auto source = reader.bytes(offset + kSourceAt, 4);
    auto destination = reader.bytes(offset + kDestinationAt, 4);
    qmx::SetSummary(result, "IP  src: " QMX_IP_FORMAT "  dest: " QMX_IP_FORMAT "  prot: %-2u", QMX_IP_ARGS(source),
                    QMX_IP_ARGS(destination), protocol);
    return PARSE_OK;
}

// Twelve lines, one per field present in the frame.
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsIP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                               DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kIpDetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    qmx::LineBuilder out(lines, kIpDetailLines);
    const int32_t o = offset;
    if (auto v = reader.u8(o + kVersionLengthAt)) {
        out.add(o + kVersionLengthAt, 1, "Version        : %u", *v >> 4);
        out.add(o + kVersionLengthAt, 1, "Header length  : %u", (*v & 0x0Fu) * 4);
    }
    if (auto v = reader.u8(o + kTosAt)) out.add(o + kTosAt, 1, "TOS            : %02Xh", *v);
    if (auto v = reader.u16be(o + kTotalLengthAt)) out.add(o + kTotalLengthAt, 2, "Total length   : %u", *v);
    if (auto v = reader.u16be(o + kIdAt)) out.add(o + kIdAt, 2, "ID             : %04Xh", *v);
    if (auto v = reader.u8(o + kFlagsFragmentAt)) out.add(o + kFlagsFragmentAt, 1, "Flags          : %02Xh", *v >> 5);
    if (auto v = reader.u16be(o + kFlagsFragmentAt))
        out.add(o + kFlagsFragmentAt, 2, "Fragment offset: %u", *v & kFragmentOffsetMask);
    if (auto v = reader.u8(o + kTtlAt)) out.add(o + kTtlAt, 1, "TTL            : %u", *v);
    if (auto v = reader.u8(o + kProtocolAt)) out.add(o + kProtocolAt, 1, "Protocol       : %-2u", *v);
    if (auto v = reader.u16be(o + kChecksumAt)) out.add(o + kChecksumAt, 2, "Checksum       : %04Xh", *v);
    if (auto ip = reader.bytes(o + kSourceAt, 4); !ip.empty())
        out.add(o + kSourceAt, 4, "Source IP      : " QMX_IP_FORMAT, QMX_IP_ARGS(ip));
    if (auto ip = reader.bytes(o + kDestinationAt, 4); !ip.empty())
        out.add(o + kDestinationAt, 4, "Dest IP        : " QMX_IP_FORMAT, QMX_IP_ARGS(ip));
    *count = out.count();
    return PARSE_OK;
}
