// icmpv6.cpp - the ICMPv6 decoder: type, code and checksum in the summary;
// in the details the message's text and fields (echo, the four error
// messages, neighbour discovery with its options). The layer takes the rest
// of the frame and ends the chain.
#include <span>

#include "address_text.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "ipv6_entries.h"
#include "ipv6_text.h"

namespace {

constexpr int32_t kTypeAt = 0;
constexpr int32_t kCodeAt = 1;
constexpr int32_t kChecksumAt = 2;
constexpr int32_t kBodyAt = 4;
constexpr int32_t kFixedLength = 4;

enum : uint8_t {
    kUnreachable = 1,
    kPacketTooBig = 2,
    kTimeExceeded = 3,
    kParameterProblem = 4,
    kEchoRequest = 128,
    kEchoReply = 129,
    kRouterSolicitation = 133,
    kRouterAdvertisement = 134,
    kNeighborSolicitation = 135,
    kNeighborAdvertisement = 136,
    kRedirect = 137,
};

constexpr const char *kUnreachableCodes[] = {
    "no route to destination",
    "communication with destination administratively prohibited",
    "beyond scope of source address",
    "address unreachable",
    "port unreachable",
    "source address failed ingress/egress policy",
    "reject route to destination",
    "error in source routing header",
    "headers too long",
};
constexpr const char *kTimeExceededCodes[] = {
    "hop limit exceeded in transit",
    "fragment reassembly time exceeded",
};
constexpr const char *kParameterProblemCodes[] = {
    "erroneous header field encountered",
    "unrecognized next header type encountered",
    "unrecognized IPv6 option encountered",
    "IPv6 first fragment has incomplete header chain",
};

struct TypeText {
    uint8_t type;
    const char *text;
    std::span<const char *const> codes;
};

constexpr TypeText kTypeTexts[] = {
    {kUnreachable, "destination unreachable", kUnreachableCodes},
    {kPacketTooBig, "packet too big", {}},
    {kTimeExceeded, "time exceeded", kTimeExceededCodes},
    {kParameterProblem, "parameter problem", kParameterProblemCodes},
    {kEchoRequest, "echo request", {}},
    {kEchoReply, "echo reply", {}},
    {130, "multicast listener query", {}},
    {131, "multicast listener report", {}},
    {132, "multicast listener done", {}},
    {kRouterSolicitation, "router solicitation", {}},
    {kRouterAdvertisement, "router advertisement", {}},
    {kNeighborSolicitation, "neighbor solicitation", {}},
    {kNeighborAdvertisement, "neighbor advertisement", {}},
    {kRedirect, "redirect", {}},
    {143, "multicast listener report v2", {}},
};

const TypeText *FindTypeText(uint8_t type) {
    for (const TypeText &t : kTypeTexts)
        if (t.type == type) return &t;
    return nullptr;
}

// Neighbour discovery option types.
enum : uint8_t {
    kSourceLinkAddress = 1,
    kTargetLinkAddress = 2,
    kPrefixInformation = 3,
    kRedirectedHeader = 4,
    kMtuOption = 5,
};

const char *Address(const qmx::FrameReader &reader, int32_t at, char (&text)[qmx::kIpv6TextSize]) {
    auto bytes = reader.bytes(at, 16);
    return qmx::Ipv6Text(bytes.first<16>(), text);
}

// One line per neighbour discovery option from at to the frame's end. An
// option of length 0 is invalid and would never end; it ends the list.
void OptionLines(qmx::LineBuilder &out, const qmx::FrameReader &reader, int32_t at) {
    char text[qmx::kIpv6TextSize];
    while (reader.has(at, 2) && !out.full()) {
        uint8_t type = *reader.u8(at);
        int32_t size = *reader.u8(at + 1) * 8;
        if (size == 0) {
            out.add(at, reader.remaining(at), "Option         : type %u  length 0 (invalid, list ends)", type);
            return;
        }
        if (!reader.has(at, size)) {
            out.add(at, reader.remaining(at), "Option         : type %u  length %d runs past the frame", type, size);
            return;
        }
        if ((type == kSourceLinkAddress || type == kTargetLinkAddress) && size == 8) {
            auto mac = reader.bytes(at + 2, 6);
            out.add(at, size, "%s: " QMX_MAC_FORMAT,
                    type == kSourceLinkAddress ? "Source link address" : "Target link address", QMX_MAC_ARGS(mac));
        } else if (type == kPrefixInformation && size == 32) {
            uint8_t flags = *reader.u8(at + 3);
            out.add(at, size, "Prefix         : %s/%u  L: %u  A: %u  valid: %lu  preferred: %lu",
                    Address(reader, at + 16, text), *reader.u8(at + 2), flags >> 7, (flags >> 6) & 1u,
                    static_cast<unsigned long>(*reader.u32be(at + 4)),
                    static_cast<unsigned long>(*reader.u32be(at + 8)));
        } else if (type == kMtuOption && size == 8) {
            out.add(at, size, "MTU            : %lu", static_cast<unsigned long>(*reader.u32be(at + 4)));
        } else if (type == kRedirectedHeader) {
            out.add(at, size, "Redirected header: %d bytes", size - 8);
        } else {
            out.add(at, size, "Option         : type %u  length %d", type, size);
        }
        at += size;
    }
}

// The lines of the message body after type, code and checksum.
void BodyLines(qmx::LineBuilder &out, const qmx::FrameReader &reader, int32_t o, uint8_t type) {
    const int32_t b = o + kBodyAt;
    char text[qmx::kIpv6TextSize];
    char second[qmx::kIpv6TextSize];
    switch (type) {
    case kEchoRequest:
    case kEchoReply:
        if (auto id = reader.u16be(b)) out.add(b, 2, "Identifier     : %04Xh", *id);
        if (auto seq = reader.u16be(b + 2)) out.add(b + 2, 2, "Sequence       : %u", *seq);
        if (reader.remaining(b + 4) > 0) out.add(b + 4, reader.remaining(b + 4), "Data           : %d bytes",
                                                 reader.remaining(b + 4));
        return;
    case kPacketTooBig:
        if (auto mtu = reader.u32be(b)) out.add(b, 4, "MTU            : %lu", static_cast<unsigned long>(*mtu));
        break;
    case kParameterProblem:
        if (auto pointer = reader.u32be(b))
            out.add(b, 4, "Pointer        : %lu", static_cast<unsigned long>(*pointer));
        break;
    case kUnreachable:
    case kTimeExceeded:
        break;
    case kRouterSolicitation:
        OptionLines(out, reader, b + 4);
        return;
    case kRouterAdvertisement:
        if (!reader.has(b, 12)) return;
        out.add(b, 1, "Cur hop limit  : %u", *reader.u8(b));
        out.add(b + 1, 1, "Flags          : %02Xh  M: %u  O: %u", *reader.u8(b + 1), *reader.u8(b + 1) >> 7,
                (*reader.u8(b + 1) >> 6) & 1u);
        out.add(b + 2, 2, "Router lifetime: %u", *reader.u16be(b + 2));
        out.add(b + 4, 4, "Reachable time : %lu", static_cast<unsigned long>(*reader.u32be(b + 4)));
        out.add(b + 8, 4, "Retrans timer  : %lu", static_cast<unsigned long>(*reader.u32be(b + 8)));
        OptionLines(out, reader, b + 12);
        return;
    case kNeighborSolicitation:
        if (!reader.has(b, 20)) return;
        out.add(b + 4, 16, "Target         : %s", Address(reader, b + 4, text));
        OptionLines(out, reader, b + 20);
        return;
    case kNeighborAdvertisement: {
        if (!reader.has(b, 20)) return;
        uint8_t flags = *reader.u8(b);
        out.add(b, 4, "Flags          : R: %u  S: %u  O: %u", flags >> 7, (flags >> 6) & 1u, (flags >> 5) & 1u);
        out.add(b + 4, 16, "Target         : %s", Address(reader, b + 4, text));
        OptionLines(out, reader, b + 20);
        return;
    }
    case kRedirect:
        if (!reader.has(b, 36)) return;
        out.add(b + 4, 16, "Target         : %s", Address(reader, b + 4, text));
        out.add(b + 20, 16, "Destination    : %s", Address(reader, b + 20, second));
        OptionLines(out, reader, b + 36);
        return;
    default:
        return;
    }
    // The error messages quote as much of the offending packet as fits.
    if (reader.remaining(b + 4) > 0)
        out.add(b + 4, reader.remaining(b + 4), "Invoking packet: %d bytes", reader.remaining(b + 4));
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryICMPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    // Without type, code and checksum there is nothing to show; the frame
    // ends at its IPv6 layer.
    if (!reader.has(offset, kFixedLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    result->headerLength = reader.remaining(offset);
    qmx::SetSummary(result, "ICMPv6  Type: %u  Code: %u  Checksum: %04X", *reader.u8(offset + kTypeAt),
                    *reader.u8(offset + kCodeAt), *reader.u16be(offset + kChecksumAt));
    return PARSE_OK;
}

// The message's text over the whole message, code and checksum, then the
// fields of its type.
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsICMPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kIcmpv6DetailLines); status != PARSE_OK)
        return status;
    qmx::FrameReader reader(frame, frameLength);
    qmx::LineBuilder out(lines, kIcmpv6DetailLines);
    if (!reader.has(offset, kFixedLength)) {
        *count = 0;
        return PARSE_OK;
    }
    uint8_t type = *reader.u8(offset + kTypeAt);
    uint8_t code = *reader.u8(offset + kCodeAt);
    const TypeText *known = FindTypeText(type);
    out.add(offset, reader.remaining(offset), "Type           : %u  (%s)", type, known ? known->text : "unknown type");
    if (known && !known->codes.empty())
        out.add(offset + kCodeAt, 1, "Code           : %u  (%s)", code,
                code < known->codes.size() ? known->codes[code] : "unknown");
    else
        out.add(offset + kCodeAt, 1, "Code           : %u", code);
    out.add(offset + kChecksumAt, 2, "Checksum       : %04Xh", *reader.u16be(offset + kChecksumAt));
    BodyLines(out, reader, offset, type);
    *count = out.count();
    return PARSE_OK;
}
