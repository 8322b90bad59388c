// udp.cpp - qpdudp: the UDP decoder. Decodes the 8-byte header and hands the
// service port on as the next layer's key, the other port as its second
// key, under "UDP Port".
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "service_port.h"
#include "udp_port_table.h"

namespace {

constexpr int32_t kSourcePortAt = 0;
constexpr int32_t kDestinationPortAt = 2;
constexpr int32_t kLengthAt = 4;
constexpr int32_t kChecksumAt = 6;
constexpr int32_t kHeaderLength = 8;
constexpr int32_t kDetailLines = 4;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryUDP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    // A header cut short is not decoded (nor remembered); the frame ends at
    // its IP layer.
    if (!reader.has(offset, kHeaderLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    result->headerLength = kHeaderLength;
    uint16_t source = *reader.u16be(offset + kSourcePortAt);
    uint16_t destination = *reader.u16be(offset + kDestinationPortAt);
    uint16_t service = qmx::udp::ChooseServicePort(source, destination);
    qmx::SetPortKeys(result, service, qmx::OtherPort(source, destination, service), QMX_KEYSPACE_UDP_PORT);
    qmx::SetSummary(result, "UDP  src port: %u  dest port: %u  len: %u  checksum: %04Xh", source, destination,
                    *reader.u16be(offset + kLengthAt), *reader.u16be(offset + kChecksumAt));
    return PARSE_OK;
}

// Four lines, one per field present in the frame.
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsUDP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kDetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    qmx::LineBuilder out(lines, kDetailLines);
    const int32_t o = offset;
    if (auto v = reader.u16be(o + kSourcePortAt)) out.add(o + kSourcePortAt, 2, "Source Port            : %u", *v);
    if (auto v = reader.u16be(o + kDestinationPortAt))
        out.add(o + kDestinationPortAt, 2, "Destination Port       : %u", *v);
    if (auto v = reader.u16be(o + kLengthAt)) out.add(o + kLengthAt, 2, "UDP Length             : %u", *v);
    if (auto v = reader.u16be(o + kChecksumAt)) out.add(o + kChecksumAt, 2, "UDP Checksum           : %04Xh", *v);
    *count = out.count();
    return PARSE_OK;
}

// Registration also forgets every remembered port pair.
QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr uint8_t kUdpProtocol[] = {0x11};
    static constexpr qmx::Declaration kUdp{"UDP - User Datagram Protocol", QMX_LEVEL_TRANSPORT, kUdpProtocol,
                                           QMX_KEYSPACE_IP_PROTOCOL, kDetailLines, QmxParseSummaryUDP,
                                           QmxParseDetailsUDP};
    qmx::udp::ResetPortTable();
    return qmx::RegisterOnly(reg, kUdp);
}
