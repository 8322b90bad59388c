// vlan.cpp - qpdvlan: the 802.1Q customer tag (ethertype 8100) and the
// 802.1ad service tag (88A8). A tag is four bytes: priority, drop eligible
// indicator and VLAN id in the tag control word, then the inner type, which
// is handed on under "Ethernet" so that the next tag or the network layer
// follows; stacked tags are thus one layer each.
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"

namespace {

constexpr int32_t kControlAt = 0;
constexpr int32_t kTypeAt = 2;
constexpr int32_t kTagLength = 4;
constexpr int32_t kDetailLines = 4;
// Tags sit between the link and the network layer, on the free level 2, so
// that the network layer's row nests under the tag's.
constexpr uint32_t kTagLevel = 2;

struct TagFields {
    unsigned priority;
    unsigned dei;
    unsigned id;
};

TagFields Split(uint16_t control) {
    unsigned word = control;
    return {word >> 13u, (word >> 12u) & 1u, word & 0x0FFFu};
}

// The summary of both tags: abbreviation names the tag kind.
ParseStatus Summarise(const char *abbreviation, const uint8_t *frame, int32_t frameLength, int32_t offset,
                      SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    // A tag cut short has no trustworthy inner type; the frame ends at the
    // layer below.
    if (!reader.has(offset, kTagLength)) return PARSE_REJECTED;
    qmx::BeginSummary(result, offset);
    result->headerLength = kTagLength;
    qmx::SetNextKey(result, reader.bytes(offset + kTypeAt, 2), QMX_KEYSPACE_ETHERNET);
    TagFields tag = Split(*reader.u16be(offset + kControlAt));
    qmx::SetSummary(result, "%s  id: %u  priority: %u  DEI: %u  type: %04X", abbreviation, tag.id, tag.priority,
                    tag.dei, *reader.u16be(offset + kTypeAt));
    return PARSE_OK;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryVLAN(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    return Summarise("802.1Q", frame, frameLength, offset, result);
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummarySVLAN(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  SummaryResult *result) {
    return Summarise("802.1ad", frame, frameLength, offset, result);
}

// Four lines, one per field present in the frame (the same for both tags).
QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsVLAN(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kDetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    qmx::LineBuilder out(lines, kDetailLines);
    const int32_t o = offset;
    if (auto v = reader.u16be(o + kControlAt)) {
        TagFields tag = Split(*v);
        out.add(o + kControlAt, 1, "Priority       : %u", tag.priority);
        out.add(o + kControlAt, 1, "DEI            : %u", tag.dei);
        out.add(o + kControlAt, 2, "VLAN ID        : %u", tag.id);
    }
    if (auto v = reader.u16be(o + kTypeAt)) out.add(o + kTypeAt, 2, "Type           : %04Xh", *v);
    *count = out.count();
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsSVLAN(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                  DetailLine **lines, int32_t *count) {
    return QmxParseDetailsVLAN(frame, frameLength, offset, lines, count);
}

namespace {

constexpr uint8_t kCustomerTag[] = {0x81, 0x00};
constexpr uint8_t kServiceTag[] = {0x88, 0xA8};

constexpr qmx::Declaration kDeclarations[] = {
    {"802.1Q - Virtual LAN Tag", kTagLevel, kCustomerTag, QMX_KEYSPACE_ETHERNET, kDetailLines,
     QmxParseSummaryVLAN, QmxParseDetailsVLAN},
    {"802.1ad - Service VLAN Tag", kTagLevel, kServiceTag, QMX_KEYSPACE_ETHERNET, kDetailLines,
     QmxParseSummarySVLAN, QmxParseDetailsSVLAN},
};

// Counts the registration calls: call n gives declaration n.
int registrationCalls = 0;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    return qmx::RegisterInTurn(reg, kDeclarations, &registrationCalls);
}
