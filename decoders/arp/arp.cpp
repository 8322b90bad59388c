// arp.cpp - qpdarp: ARP and RARP over Ethernet and IPv4. Both share one
// fixed layout and differ only in their summary text; the layer takes the
// rest of the frame and ends the chain.
#include "address_text.h"
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"

namespace {

// Field positions from the layer's offset; the address fields are placed
// for Ethernet and IPv4 whatever the two size fields say.
constexpr int32_t kHardwareTypeAt = 0;
constexpr int32_t kProtocolTypeAt = 2;
constexpr int32_t kHardwareSizeAt = 4;
constexpr int32_t kProtocolSizeAt = 5;
constexpr int32_t kOperationAt = 6;
constexpr int32_t kSenderMacAt = 8;
constexpr int32_t kSenderIpAt = 14;
constexpr int32_t kTargetMacAt = 18;
constexpr int32_t kTargetIpAt = 24;
constexpr int32_t kFixedLength = 28;
constexpr int32_t kDetailLines = 9;

// Odd operations (1, 3) ask, even ones answer; both words are seven wide.
const char *OperationWord(uint16_t operation) { return operation % 2 != 0 ? "request" : "reply  "; }

// The layer must hold every fixed field; a shorter one is not decoded, so
// the frame ends at its Ethernet layer.
ParseStatus Summarise(const uint8_t *frame, int32_t frameLength, int32_t offset, SummaryResult *result,
                      const char *format) {
    qmx::FrameReader reader(frame, frameLength);
    if (!reader.has(offset, kFixedLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    result->headerLength = reader.remaining(offset);
    // The fixed fields, tested above, hold both addresses.
    auto sender = reader.bytes(offset + kSenderIpAt, 4);
    auto target = reader.bytes(offset + kTargetIpAt, 4);
    qmx::SetSummary(result, format, OperationWord(*reader.u16be(offset + kOperationAt)), QMX_IP_ARGS(sender),
                    QMX_IP_ARGS(target));
    return PARSE_OK;
}

// Nine lines, one per field present in the frame.
ParseStatus Detail(const uint8_t *frame, int32_t frameLength, int32_t offset, DetailLine **lines,
                   int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kDetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    if (reader.remaining(offset) == 0) {
        *count = 0;
        return PARSE_REJECTED;
    }
    qmx::LineBuilder out(lines, kDetailLines);
    const int32_t o = offset;
    if (auto v = reader.u16be(o + kHardwareTypeAt)) out.add(o + kHardwareTypeAt, 2, "Hardware address type  : %u", *v);
    if (auto v = reader.u16be(o + kProtocolTypeAt)) out.add(o + kProtocolTypeAt, 2, "Protocol address type  : %04Xh", *v);
    if (auto v = reader.u8(o + kHardwareSizeAt)) out.add(o + kHardwareSizeAt, 1, "Hardware address size  : %u", *v);
    if (auto v = reader.u8(o + kProtocolSizeAt)) out.add(o + kProtocolSizeAt, 1, "Protocol address size  : %u", *v);
    if (auto v = reader.u16be(o + kOperationAt)) out.add(o + kOperationAt, 2, "Operation              : %u", *v);
    if (auto mac = reader.bytes(o + kSenderMacAt, 6); !mac.empty())
        out.add(o + kSenderMacAt, 6, "Sender ethernet address: " QMX_MAC_FORMAT, QMX_MAC_ARGS(mac));
    if (auto ip = reader.bytes(o + kSenderIpAt, 4); !ip.empty())
        out.add(o + kSenderIpAt, 4, "Sender IP address      : " QMX_IP_FORMAT, QMX_IP_ARGS(ip));
    if (auto mac = reader.bytes(o + kTargetMacAt, 6); !mac.empty())
        out.add(o + kTargetMacAt, 6, "Target ethernet address: " QMX_MAC_FORMAT, QMX_MAC_ARGS(mac));
    if (auto ip = reader.bytes(o + kTargetIpAt, 4); !ip.empty())
        out.add(o + kTargetIpAt, 4, "Target IP address      : " QMX_IP_FORMAT, QMX_IP_ARGS(ip));
    *count = out.count();
    return PARSE_OK;
}

constexpr uint8_t kArpType[] = {0x08, 0x06};
constexpr uint8_t kRarpType[] = {0x80, 0x35};

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryARP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                SummaryResult *result) {
    return Summarise(frame, frameLength, offset, result,
                     "ARP  %s  Sender IP: " QMX_IP_FORMAT "  Target IP: " QMX_IP_FORMAT);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsARP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                DetailLine **lines, int32_t *count) {
    return Detail(frame, frameLength, offset, lines, count);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryRARP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    return Summarise(frame, frameLength, offset, result,
                     "RARP %s  Sender IP: " QMX_IP_FORMAT "  Target IP: " QMX_IP_FORMAT);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsRARP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    return Detail(frame, frameLength, offset, lines, count);
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kDeclarations[] = {
        {"ARP - Address Resolution Protocol", QMX_LEVEL_NETWORK, kArpType, QMX_KEYSPACE_ETHERNET, kDetailLines,
         QmxParseSummaryARP, QmxParseDetailsARP},
        {"RARP - Reverse Address Resolution Protocol", QMX_LEVEL_NETWORK, kRarpType, QMX_KEYSPACE_ETHERNET,
         kDetailLines, QmxParseSummaryRARP, QmxParseDetailsRARP},
    };
    static int calls = 0;
    return qmx::RegisterInTurn(reg, kDeclarations, &calls);
}
