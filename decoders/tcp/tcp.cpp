// tcp.cpp - qpdtcp: the TCP decoder. Decodes the fixed header (options are
// not decoded) and hands the service port on as the next layer's key, the
// other port as its second key, under "TCP Port". Keeps no state.
#include <algorithm>

#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "service_port.h"

namespace {

// Field positions from the layer's offset.
constexpr int32_t kSourcePortAt = 0;
constexpr int32_t kDestinationPortAt = 2;
constexpr int32_t kSequenceAt = 4;
constexpr int32_t kAcknowledgementAt = 8;
constexpr int32_t kDataOffsetAt = 12;
constexpr int32_t kFlagsAt = 13;
constexpr int32_t kWindowAt = 14;
constexpr int32_t kChecksumAt = 16;
constexpr int32_t kUrgentAt = 18;
constexpr int32_t kFixedLength = 20;
constexpr int32_t kDetailLines = 9;

constexpr uint8_t kFlagsMask = 0x3F;

// The six flags as the summary shows them, highest bit first.
constexpr struct {
    uint8_t bit;
    char letter;
} kFlagLetters[] = {{0x20, 'U'}, {0x10, 'A'}, {0x08, 'P'}, {0x04, 'R'}, {0x02, 'S'}, {0x01, 'F'}};

int32_t HeaderLength(uint8_t dataOffsetByte) { return (dataOffsetByte >> 4) * 4; }

uint16_t ServicePort(uint16_t source, uint16_t destination) {
    if (auto port = qmx::ServicePortOfLowPair(source, destination)) return *port;
    if (destination < 1024) return destination;
    if (source < 1024) return source;
    return destination;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryTCP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    // A header cut short is not decoded; the frame ends at its IP layer.
    if (!reader.has(offset, kFixedLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    // Options cut off by the capture: the layer takes what is there.
    result->headerLength = std::min(HeaderLength(*reader.u8(offset + kDataOffsetAt)), reader.remaining(offset));
    uint16_t source = *reader.u16be(offset + kSourcePortAt);
    uint16_t destination = *reader.u16be(offset + kDestinationPortAt);
    uint16_t service = ServicePort(source, destination);
    qmx::SetPortKeys(result, service, qmx::OtherPort(source, destination, service), QMX_KEYSPACE_TCP_PORT);
    uint8_t flags = *reader.u8(offset + kFlagsAt);
    char letters[std::size(kFlagLetters)];
    for (size_t i = 0; i < std::size(kFlagLetters); ++i)
        letters[i] = (flags & kFlagLetters[i].bit) != 0 ? kFlagLetters[i].letter : '-';
    qmx::SetSummary(result, "TCP  src port: %u  dest port: %u  flags: %c%c%c%c%c%c", source, destination,
                    letters[0], letters[1], letters[2], letters[3], letters[4], letters[5]);
    return PARSE_OK;
}

// Nine lines, one per field present in the frame.
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsTCP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kDetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    qmx::LineBuilder out(lines, kDetailLines);
    const int32_t o = offset;
    if (auto v = reader.u16be(o + kSourcePortAt)) out.add(o + kSourcePortAt, 2, "Source Port            : %d", *v);
    if (auto v = reader.u16be(o + kDestinationPortAt))
        out.add(o + kDestinationPortAt, 2, "Destination Port       : %d", *v);
    if (auto v = reader.u32be(o + kSequenceAt))
        out.add(o + kSequenceAt, 4, "Sequence Number        : %08lXh", static_cast<unsigned long>(*v));
    if (auto v = reader.u32be(o + kAcknowledgementAt))
        out.add(o + kAcknowledgementAt, 4, "Acknowledgement Number : %08lXh", static_cast<unsigned long>(*v));
    if (auto v = reader.u8(o + kDataOffsetAt))
        out.add(o + kDataOffsetAt, 1, "Header Length          : %u", static_cast<unsigned>(HeaderLength(*v)));
    if (auto v = reader.u8(o + kFlagsAt)) out.add(o + kFlagsAt, 1, "Flags                  : %02Xh", *v & kFlagsMask);
    if (auto v = reader.u16be(o + kWindowAt)) out.add(o + kWindowAt, 2, "Window Size            : %u", *v);
    if (auto v = reader.u16be(o + kChecksumAt)) out.add(o + kChecksumAt, 2, "TCP Checksum           : %04Xh", *v);
    if (auto v = reader.u16be(o + kUrgentAt)) out.add(o + kUrgentAt, 2, "Urgent Pointer         : %u", *v);
    *count = out.count();
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr uint8_t kTcpProtocol[] = {0x06};
    static constexpr qmx::Declaration kTcp{"TCP - Transmission Control Protocol", QMX_LEVEL_TRANSPORT,
                                           kTcpProtocol, QMX_KEYSPACE_IP_PROTOCOL, kDetailLines,
                                           QmxParseSummaryTCP, QmxParseDetailsTCP};
    return qmx::RegisterOnly(reg, kTcp);
}
