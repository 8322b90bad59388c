// icmp.cpp - the ICMP decoder: type, code and checksum in the summary, and a
// text for the message type (with the code's meaning where it has one) in
// the details. The layer takes the rest of the frame and ends the chain.
#include <span>

#include "decoder_support.h"
#include "frame_reader.h"
#include "ip_entries.h"

namespace {

constexpr int32_t kTypeAt = 0;
constexpr int32_t kCodeAt = 1;
constexpr int32_t kChecksumAt = 2;
constexpr int32_t kIdentifierAt = 4;
constexpr int32_t kSequenceAt = 6;
constexpr int32_t kFixedLength = 4;

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;

constexpr const char *kUnreachableCodes[] = {
    "network unreachable",
    "host unreachable",
    "protocol unreachable",
    "port unreachable",
    "fragmentation needed but don't-fragment bit set",
    "source route failed",
    "destination network unknown",
    "destination host unknown",
    "source host isolated",
    "destination network administrively prohibited",
    "destination host administrively prohibited",
    "network unreachable for TOS",
    "host unreachable for TOS",
    "communication administrively prohibited by filtering",
    "host precedence violation",
    "precedence cutoff in effect",
};
constexpr const char *kRedirectCodes[] = {
    "redirect for network",
    "redirect for host",
    "redirect for type-of-service and network",
    "redirect for type-of-service and host",
};
constexpr const char *kTimeExceededCodes[] = {
    "time-to-live equals 0 during transit",
    "time-to-live equals 0 during reassembly",
};
constexpr const char *kParameterProblemCodes[] = {
    "IP header bad",
    "required option missing",
};

// The text of one known message type: format takes the code's text (from
// codes, or unknownCode past its end) when the type has code texts.
struct TypeText {
    uint8_t type;
    const char *format;
    std::span<const char *const> codes;
    const char *unknownCode;
};

constexpr TypeText kTypeTexts[] = {
    {3, "destination unreachable: %s", kUnreachableCodes, "unknown"},
    {4, "source quench", {}, nullptr},
    {5, "%s", kRedirectCodes, "unknown redirect"},
    {9, "router advertisement", {}, nullptr},
    {10, "router sollicitation", {}, nullptr},
    {11, "time exceeded: %s", kTimeExceededCodes, "unknown"},
    {12, "parameter problem: %s", kParameterProblemCodes, "unknown"},
    {13, "timestamp request", {}, nullptr},
    {14, "timestamp reply", {}, nullptr},
    {15, "information request", {}, nullptr},
    {16, "information reply", {}, nullptr},
    {17, "address mask request", {}, nullptr},
    {18, "address mask reply", {}, nullptr},
};

const TypeText *FindTypeText(uint8_t type) {
    for (const TypeText &t : kTypeTexts)
        if (t.type == type) return &t;
    return nullptr;
}

const char *CodeText(const TypeText &t, uint8_t code) {
    return code < t.codes.size() ? t.codes[code] : t.unknownCode;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryICMP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    // Without type, code and checksum there is nothing to show; the frame
    // ends at its IP layer.
    if (!reader.has(offset, kFixedLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    result->headerLength = reader.remaining(offset);
    qmx::SetSummary(result, "ICMP  Type: %u  Code: %u  Checksum: %04X", *reader.u8(offset + kTypeAt),
                    *reader.u8(offset + kCodeAt), *reader.u16be(offset + kChecksumAt));
    return PARSE_OK;
}

// One line for an echo, else two: the message's text over the whole message,
// then an empty line (known types) or "unknown type".
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsICMP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kIcmpDetailLines); status != PARSE_OK)
        return status;
    qmx::FrameReader reader(frame, frameLength);
    qmx::LineBuilder out(lines, kIcmpDetailLines);
    if (!reader.has(offset, kFixedLength)) {
        *count = 0;
        return PARSE_OK;
    }
    const int32_t whole = reader.remaining(offset);
    uint8_t type = *reader.u8(offset + kTypeAt);
    uint8_t code = *reader.u8(offset + kCodeAt);
    uint16_t checksum = *reader.u16be(offset + kChecksumAt);
    auto identifier = reader.u16be(offset + kIdentifierAt);
    auto sequence = reader.u16be(offset + kSequenceAt);
    if (type == kEchoReply || type == kEchoRequest) {
        // An echo cut before its identifier and sequence keeps the plain text.
        if (identifier && sequence)
            out.add(offset, whole, "echo %s  identifier: %04X  seq number: %04X",
                    type == kEchoReply ? "reply" : "request", *identifier, *sequence);
        else
            out.add(offset, whole, "Type: %u  Code: %u  Checksum: %04X", type, code, checksum);
    } else if (const TypeText *known = FindTypeText(type)) {
        out.add(offset, whole, known->format, known->codes.empty() ? "" : CodeText(*known, code));
        out.add(0, 0, "%s", "");
    } else {
        out.add(offset, whole, "Type: %u  Code: %u  Checksum: %04X", type, code, checksum);
        out.add(0, 0, "unknown type");
    }
    *count = out.count();
    return PARSE_OK;
}
