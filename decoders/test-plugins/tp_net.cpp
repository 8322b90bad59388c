// tp_net.cpp - two level-3 test decoders in one plug-in, with a counter of
// registration calls. NET: byte 0 the protocol (handed on under "Test
// Proto"), byte 1 flags: 0x01 hands on alt key 0x77, 0x02 hands on an
// empty key space, 0x04 hands on key 00 02 under "Test" (to ALT, a decoder
// of the same level), 0x80 rejects.
// It also watches that walks never overlap: NET's summary opens a walk and
// ALT's details, the last call of a walk NET -> ALT, close it.
#include "test_plugin.h"

#include <atomic>

static std::atomic<int> walkOpen{0};
static std::atomic<int> overlaps{0};

TEST_EXPORT int TestPluginOverlaps() { return overlaps.load(); }

static int registrationCalls = 0;

static ParseStatus NetSummary(const uint8_t *frame, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::FrameReader in(frame, length);
    auto proto = in.u8(offset);
    auto flags = in.u8(offset + 1);
    if (!proto || !flags || (*flags & 0x80) != 0) return PARSE_REJECTED;
    if (walkOpen.exchange(1) != 0) overlaps.fetch_add(1);
    qmx::BeginSummary(r, offset);
    r->headerLength = 2;
    const uint8_t key[1] = {*proto};
    const uint8_t altKey[2] = {0x00, 0x02};
    if ((*flags & 0x04) != 0) qmx::SetNextKey(r, altKey, "Test");
    else qmx::SetNextKey(r, key, (*flags & 0x02) != 0 ? "" : "Test Proto");
    if ((*flags & 0x01) != 0) {
        const uint8_t alt[1] = {0x77};
        qmx::SetNextAltKey(r, alt);
    }
    qmx::SetSummary(r, "NET  proto %u", *proto);
    return PARSE_OK;
}

static ParseStatus NetDetails(const uint8_t *frame, int32_t length, int32_t offset, DetailLine **lines, int32_t *count) {
    if (qmx::CheckDetailCapacity(count, 3) != PARSE_OK) return PARSE_NEED_LINES;
    qmx::FrameReader in(frame, length);
    qmx::LineBuilder out(lines, 3);
    out.add(offset, 1, "Protocol: %u", in.u8(offset).value_or(0));
    out.add(offset + 1, 1, "Flags:    %02X", in.u8(offset + 1).value_or(0));
    *count = out.count();
    return PARSE_OK;
}

static ParseStatus AltSummary(const uint8_t *, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::BeginSummary(r, offset);
    r->headerLength = length - offset;
    qmx::SetSummary(r, "ALT  alt");
    return PARSE_OK;
}

static ParseStatus AltDetails(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    walkOpen.store(0);
    *count = 0;
    return PARSE_OK;
}

TEST_EXPORT int TestPluginRegistrationCalls() { return registrationCalls; }

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t netKey[2] = {0x00, 0x01};
    const uint8_t altKey[2] = {0x00, 0x02};
    switch (registrationCalls++) {
    case 0:
        qmx::FillRegistration(reg, "NET - Test Network", 3, netKey, "Test", 3, NetSummary, NetDetails);
        return PARSE_MORE;
    case 1:
        qmx::FillRegistration(reg, "ALT - Test Alternative", 3, altKey, "Test", 0, AltSummary, AltDetails);
        return PARSE_LAST;
    default:
        return PARSE_REJECTED;
    }
}
