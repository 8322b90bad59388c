// tp_net_b.cpp - a second level-3 test decoder on NET's key 00 01, which
// takes every frame; tried only when the first one rejects.
#include "test_plugin.h"

static ParseStatus Summary(const uint8_t *frame, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::FrameReader in(frame, length);
    auto proto = in.u8(offset);
    if (!proto) return PARSE_REJECTED;
    qmx::BeginSummary(r, offset);
    r->headerLength = 2;
    const uint8_t key[1] = {*proto};
    qmx::SetNextKey(r, key, "Test Proto");
    qmx::SetSummary(r, "NETB  proto %u", *proto);
    return PARSE_OK;
}

static ParseStatus Details(const uint8_t *, int32_t, int32_t offset, DetailLine **lines, int32_t *count) {
    if (qmx::CheckDetailCapacity(count, 1) != PARSE_OK) return PARSE_NEED_LINES;
    qmx::LineBuilder out(lines, 1);
    out.add(offset, 2, "Second network header");
    *count = out.count();
    return PARSE_OK;
}

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[2] = {0x00, 0x01};
    qmx::FillRegistration(reg, "NETB - Second Test Network", 3, key, "Test", 1, Summary, Details);
    return PARSE_LAST;
}
