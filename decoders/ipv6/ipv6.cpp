// ipv6.cpp - the IPv6 decoder: the fixed header and the extension headers
// behind it (hop-by-hop options, routing, fragment, destination options),
// which belong to this layer; the protocol that follows them is the next
// layer's key in the "IP Protocol" key space, so TCP, UDP and ICMPv6 follow.
#include <optional>

#include "address_text.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "ipv6_entries.h"
#include "ipv6_text.h"

namespace {

// Field positions from the layer's offset.
constexpr int32_t kVersionAt = 0;
constexpr int32_t kFlowAt = 1;
constexpr int32_t kPayloadLengthAt = 4;
constexpr int32_t kNextHeaderAt = 6;
constexpr int32_t kHopLimitAt = 7;
constexpr int32_t kSourceAt = 8;
constexpr int32_t kDestinationAt = 24;
constexpr int32_t kFixedLength = 40;

// Extension header types that this layer walks.
constexpr uint8_t kHopByHop = 0;
constexpr uint8_t kRouting = 43;
constexpr uint8_t kFragment = 44;
constexpr uint8_t kDestinationOptions = 60;
constexpr int32_t kFragmentHeaderLength = 8;

bool IsExtension(uint8_t type) {
    return type == kHopByHop || type == kRouting || type == kFragment || type == kDestinationOptions;
}

// How the walk over the extension headers ended.
enum class ChainEnd {
    Upper,          // at an upper-layer protocol (or one this layer does not walk)
    PastFrame,      // an extension header runs past the frame
    LaterFragment,  // a fragment header with a non-zero offset: no upper header follows
};

// One extension header: its type, first byte and length in bytes.
struct Extension {
    uint8_t type;
    int32_t at;
    int32_t length;
};

// The extension header of type at position at, or its end when it does not
// fit in the frame.
std::optional<Extension> ReadExtension(const qmx::FrameReader &reader, uint8_t type, int32_t at) {
    if (type == kFragment) {
        if (!reader.has(at, kFragmentHeaderLength)) return std::nullopt;
        return Extension{type, at, kFragmentHeaderLength};
    }
    auto units = reader.u8(at + 1);
    if (!units) return std::nullopt;
    int32_t length = (*units + 1) * 8;
    if (!reader.has(at, length)) return std::nullopt;
    return Extension{type, at, length};
}

// Walks the extension headers from the one of type first at position at,
// calling visit(extension) for each; returns how the walk ended, with
// *upper the protocol that follows and *end the first byte after the last
// whole header.
template <typename Visit>
ChainEnd WalkExtensions(const qmx::FrameReader &reader, uint8_t first, int32_t at, uint8_t *upper, int32_t *end,
                        Visit visit) {
    uint8_t type = first;
    // Every header takes at least 8 bytes, so the walk ends within the frame.
    while (IsExtension(type)) {
        auto extension = ReadExtension(reader, type, at);
        if (!extension) {
            *upper = type;
            *end = at;
            return ChainEnd::PastFrame;
        }
        visit(*extension);
        type = *reader.u8(at);
        at += extension->length;
        if (extension->type == kFragment && (*reader.u16be(extension->at + 2) >> 3) != 0) {
            *upper = type;
            *end = at;
            return ChainEnd::LaterFragment;
        }
    }
    *upper = type;
    *end = at;
    return ChainEnd::Upper;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryIPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    // A header cut short is not decoded; the frame ends at the layer below.
    if (!reader.has(offset, kFixedLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    uint8_t upper = 0;
    int32_t end = 0;
    ChainEnd how = WalkExtensions(reader, *reader.u8(offset + kNextHeaderAt), offset + kFixedLength, &upper, &end,
                                  [](const Extension &) {});
    if (how == ChainEnd::PastFrame) {
        // The layer takes what is there; nothing trustworthy follows.
        result->headerLength = reader.remaining(offset);
    } else {
        result->headerLength = end - offset;
        // A later fragment carries the middle or end of a datagram, not an
        // upper-layer header, and ends the chain as IPv4's later fragments do.
        if (how == ChainEnd::Upper) qmx::SetNextKey(result, {&upper, 1}, QMX_KEYSPACE_IP_PROTOCOL);
    }
    char source[qmx::kIpv6TextSize];
    char destination[qmx::kIpv6TextSize];
    qmx::SetSummary(result, "IPv6  src: %s  dest: %s  prot: %-2u",
                    qmx::Ipv6Text(reader.bytes(offset + kSourceAt, 16).first<16>(), source),
                    qmx::Ipv6Text(reader.bytes(offset + kDestinationAt, 16).first<16>(), destination), upper);
    return PARSE_OK;
}

namespace {

// The options of a hop-by-hop or destination options header, one line each:
// Pad1 is a single byte, every other option a type, a length and its data.
void OptionLines(qmx::LineBuilder &out, const qmx::FrameReader &reader, const Extension &e) {
    int32_t at = e.at + 2;
    const int32_t end = e.at + e.length;
    while (at < end && !out.full()) {
        uint8_t type = *reader.u8(at);
        if (type == 0) {
            out.add(at, 1, "  Option       : type %u  length 0", type);
            ++at;
            continue;
        }
        auto length = reader.u8(at + 1);
        int32_t size = length && at + 2 + *length <= end ? 2 + *length : end - at;
        out.add(at, size, "  Option       : type %u  length %u", type, length ? *length : 0u);
        at += size;
    }
}

void ExtensionLines(qmx::LineBuilder &out, const qmx::FrameReader &reader, const Extension &e) {
    uint8_t next = *reader.u8(e.at);
    switch (e.type) {
    case kHopByHop:
        out.add(e.at, e.length, "Hop-by-hop     : next header %u  length %u", next, e.length);
        OptionLines(out, reader, e);
        break;
    case kDestinationOptions:
        out.add(e.at, e.length, "Dest options   : next header %u  length %u", next, e.length);
        OptionLines(out, reader, e);
        break;
    case kRouting:
        out.add(e.at, e.length, "Routing        : next header %u  length %u  type %u  segments left %u", next,
                e.length, *reader.u8(e.at + 2), *reader.u8(e.at + 3));
        break;
    case kFragment: {
        uint16_t field = *reader.u16be(e.at + 2);
        out.add(e.at, e.length, "Fragment       : next header %u  offset %u  more %u  id %08lXh", next,
                field >> 3, field & 1u, static_cast<unsigned long>(*reader.u32be(e.at + 4)));
        break;
    }
    }
}

} // namespace

// Eight lines for the fixed header, then one per extension header (and one
// per option of the option headers), as far as the frame and the line
// budget reach.
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsIPv6(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kIpv6DetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    qmx::LineBuilder out(lines, kIpv6DetailLines);
    const int32_t o = offset;
    if (auto v = reader.u8(o + kVersionAt)) out.add(o + kVersionAt, 1, "Version        : %u", *v >> 4);
    if (auto v = reader.u16be(o + kVersionAt))
        out.add(o + kVersionAt, 2, "Traffic class  : %02Xh", (*v >> 4) & 0xFFu);
    if (auto v = reader.u32be(o + kVersionAt))
        out.add(o + kFlowAt, 3, "Flow label     : %05lXh", static_cast<unsigned long>(*v & 0xFFFFFu));
    if (auto v = reader.u16be(o + kPayloadLengthAt)) out.add(o + kPayloadLengthAt, 2, "Payload length : %u", *v);
    if (auto v = reader.u8(o + kNextHeaderAt)) out.add(o + kNextHeaderAt, 1, "Next header    : %-2u", *v);
    if (auto v = reader.u8(o + kHopLimitAt)) out.add(o + kHopLimitAt, 1, "Hop limit      : %u", *v);
    char text[qmx::kIpv6TextSize];
    if (auto ip = reader.bytes(o + kSourceAt, 16); !ip.empty())
        out.add(o + kSourceAt, 16, "Source IP      : %s", qmx::Ipv6Text(ip.first<16>(), text));
    if (auto ip = reader.bytes(o + kDestinationAt, 16); !ip.empty())
        out.add(o + kDestinationAt, 16, "Dest IP        : %s", qmx::Ipv6Text(ip.first<16>(), text));
    if (reader.has(o, kFixedLength)) {
        uint8_t upper = 0;
        int32_t end = 0;
        ChainEnd how = WalkExtensions(reader, *reader.u8(o + kNextHeaderAt), o + kFixedLength, &upper, &end,
                                      [&](const Extension &e) { ExtensionLines(out, reader, e); });
        if (how == ChainEnd::PastFrame)
            out.add(end, reader.remaining(end), "Extension header %u runs past the end of the frame", upper);
    }
    *count = out.count();
    return PARSE_OK;
}
