// dns_message.cpp - a DNS message as a layer: the header, the first
// question for the summary, and the lines of all four sections. Over TCP a
// message is preceded by its length; a segment may hold more than one
// message (the next is handed on under the same port) or only the start of
// one (the lines end where the segment does).
#include "dns_message.h"

#include <algorithm>

#include "decoder_support.h"
#include "dns_records.h"
#include "service_port.h"

namespace qmx::dns {

namespace {

constexpr int32_t kHeaderLength = 12;
constexpr int32_t kPrefixLength = 2;
constexpr uint16_t kDnsPort = 53;
constexpr uint16_t kMulticastFlag = 0x8000;

// The message of the layer at offset: its bytes in the frame, and the
// layer's length (prefix and message, cut at the frame's end).
struct Placement {
    int32_t start;
    int32_t end;
    int32_t layerEnd;
    bool prefixed;
    uint16_t declared; // the length prefix
};

std::optional<Placement> Place(const Style &style, const FrameReader &reader, int32_t offset) {
    if (!style.overTcp) {
        if (!reader.has(offset, kHeaderLength)) return std::nullopt;
        return Placement{offset, reader.length(), reader.length(), false, 0};
    }
    if (!reader.has(offset, kPrefixLength + kHeaderLength)) return std::nullopt;
    uint16_t declared = *reader.u16be(offset);
    // No message is shorter than its header: such a segment does not start
    // with a length (it continues a message of an earlier segment).
    if (declared < kHeaderLength) return std::nullopt;
    int32_t start = offset + kPrefixLength;
    int32_t end = std::min<int32_t>(start + declared, reader.length());
    return Placement{start, end, end, true, declared};
}

struct Header {
    uint16_t id;
    uint16_t flags;
    uint16_t counts[4];
};

Header ReadHeader(const FrameReader &reader, int32_t start) {
    Header h{*reader.u16be(start), *reader.u16be(start + 2), {}};
    for (int i = 0; i < 4; ++i) h.counts[i] = *reader.u16be(start + 4 + 2 * i);
    return h;
}

bool IsResponse(uint16_t flags) { return (flags & 0x8000u) != 0; }
unsigned Rcode(uint16_t flags) { return flags & 0x000Fu; }

} // namespace

ParseStatus Summarise(const Style &style, const uint8_t *frame, int32_t frameLength, int32_t offset,
                      SummaryResult *result) {
    FrameReader reader(frame, frameLength);
    // Without a whole header there is no message to show; the frame ends at
    // the transport layer.
    auto place = Place(style, reader, offset);
    if (!place) return PARSE_REJECTED;
    BeginSummary(result, offset);
    result->headerLength = place->layerEnd - offset;
    // Another message behind this one in the same segment: the DNS decoder
    // follows again, as the port it came by.
    if (place->prefixed && place->start + place->declared < reader.length())
        SetPortKeys(result, kDnsPort, kDnsPort, QMX_KEYSPACE_TCP_PORT);
    Header h = ReadHeader(reader, place->start);

    char question[QMX_TEXT_SIZE] = "";
    if (h.counts[0] != 0) {
        TextBuilder q(question);
        Message m{reader, place->start, place->end};
        char name[QMX_TEXT_SIZE];
        TextBuilder nameText(name);
        NameResult n = ReadName(m, place->start + kHeaderLength, nameText);
        if (n.status == NameStatus::Ok && m.has(n.next, 2)) {
            q.append("  ");
            AppendType(q, *reader.u16be(n.next));
            q.push(' ');
            q.append(name);
        }
    }
    if (IsResponse(h.flags))
        SetSummary(result, "%s  reply  id: %04Xh%s  rcode: %u  answers: %u", style.abbreviation, h.id, question,
                   Rcode(h.flags), h.counts[1]);
    else
        SetSummary(result, "%s  query  id: %04Xh%s", style.abbreviation, h.id, question);
    return PARSE_OK;
}

namespace {

constexpr const char *kSectionLabels[] = {"Question       : ", "Answer         : ", "Authority      : ",
                                          "Additional     : "};

void AppendClassOf(TextBuilder &text, const Style &style, uint16_t recordClass, const char *flagText) {
    text.append("  class: ");
    AppendClass(text, style.multicast ? recordClass & ~kMulticastFlag : recordClass);
    if (style.multicast && (recordClass & kMulticastFlag) != 0) text.append(flagText);
}

// One record's line (a question when section is 0); returns the position
// after it, or -1 when the walk cannot go on.
int32_t RecordLine(LineBuilder &out, const Style &style, const Message &m, int section, int32_t at) {
    char line[QMX_TEXT_SIZE];
    TextBuilder text(line);
    text.append(kSectionLabels[section]);
    NameResult name = ReadName(m, at, text);
    if (name.status != NameStatus::Ok) {
        text.clear();
        text.append(kSectionLabels[section]);
        text.append(NameStatusText(name.status));
        out.add(at, m.end - at, "%s", line);
        return -1;
    }
    const int32_t fixed = section == 0 ? 4 : 10;
    if (!m.has(name.next, fixed)) {
        out.add(at, m.end - at, "%s%s", kSectionLabels[section], "record runs past the end of the message");
        return -1;
    }
    const FrameReader &r = m.reader;
    uint16_t type = *r.u16be(name.next);
    uint16_t recordClass = *r.u16be(name.next + 2);
    if (section == 0) {
        text.append("  type: ");
        AppendType(text, type);
        AppendClassOf(text, style, recordClass, "  unicast answer");
        out.add(at, name.next + 4 - at, "%s", line);
        return name.next + 4;
    }
    uint32_t ttl = *r.u32be(name.next + 4);
    uint16_t length = *r.u16be(name.next + 8);
    const int32_t data = name.next + 10;
    if (!m.has(data, length)) {
        out.add(at, m.end - at, "%s%s", kSectionLabels[section], "record runs past the end of the message");
        return -1;
    }
    text.append("  type: ");
    AppendType(text, type);
    if (type == kTypeOpt) {
        // The pseudo-record's class is the sender's UDP payload size and its
        // TTL the extended rcode, version and flags.
        text.appendf("  UDP payload: %u  ext rcode: %lu  version: %lu  DO: %lu  data: %u bytes", recordClass,
                     static_cast<unsigned long>(ttl >> 24), static_cast<unsigned long>((ttl >> 16) & 0xFFu),
                     static_cast<unsigned long>((ttl >> 15) & 1u), length);
    } else {
        AppendClassOf(text, style, recordClass, "  cache flush");
        text.appendf("  TTL: %lu  ", static_cast<unsigned long>(ttl));
        AppendRecordData(text, m, type, data, length);
    }
    out.add(at, data + length - at, "%s", line);
    return data + length;
}

} // namespace

ParseStatus Detail(const Style &style, const uint8_t *frame, int32_t frameLength, int32_t offset,
                   DetailLine **lines, int32_t *count) {
    if (ParseStatus status = CheckDetailCapacity(count, kDetailLines); status != PARSE_OK) return status;
    FrameReader reader(frame, frameLength);
    auto place = Place(style, reader, offset);
    if (!place) {
        *count = 0;
        return PARSE_REJECTED;
    }
    LineBuilder out(lines, kDetailLines);
    const int32_t s = place->start;
    if (place->prefixed) {
        out.add(offset, kPrefixLength, "Length         : %u", place->declared);
        if (s + place->declared > reader.length())
            out.add(s, place->end - s, "Message continues in the next segment: %d of %u bytes here", place->end - s,
                    place->declared);
    }
    Header h = ReadHeader(reader, s);
    out.add(s, 2, "Transaction ID : %04Xh", h.id);
    uint16_t f = h.flags;
    out.add(s + 2, 2,
            "Flags          : %04Xh  QR: %u  Opcode: %u  AA: %u  TC: %u  RD: %u  RA: %u  AD: %u  CD: %u  Rcode: %u", f,
            f >> 15, (f >> 11) & 0xFu, (f >> 10) & 1u, (f >> 9) & 1u, (f >> 8) & 1u, (f >> 7) & 1u, (f >> 5) & 1u,
            (f >> 4) & 1u, Rcode(f));
    out.add(s + 4, 2, "Questions      : %u", h.counts[0]);
    out.add(s + 6, 2, "Answer RRs     : %u", h.counts[1]);
    out.add(s + 8, 2, "Authority RRs  : %u", h.counts[2]);
    out.add(s + 10, 2, "Additional RRs : %u", h.counts[3]);
    Message m{reader, s, place->end};
    int32_t at = s + kHeaderLength;
    for (int section = 0; section < 4 && at >= 0; ++section)
        for (unsigned i = 0; i < h.counts[section] && at >= 0 && !out.full(); ++i) {
            if (at >= m.end) {
                out.add(at, 0, "%s%s", kSectionLabels[section], "missing: the message ends before it");
                at = -1;
                break;
            }
            at = RecordLine(out, style, m, section, at);
        }
    *count = out.count();
    return PARSE_OK;
}

} // namespace qmx::dns
