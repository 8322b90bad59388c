// tp_link.cpp - a keyless level-1 test decoder: two bytes of type, handed on
// under the key space "Test".
#include "test_plugin.h"

static ParseStatus Summary(const uint8_t *frame, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::FrameReader in(frame, length);
    auto type = in.bytes(offset, 2);
    if (type.empty()) return PARSE_REJECTED;
    qmx::BeginSummary(r, offset);
    r->headerLength = 2;
    qmx::SetNextKey(r, type, "Test");
    qmx::SetSummary(r, "LNK  type %02X%02X", type[0], type[1]);
    return PARSE_OK;
}

static ParseStatus Details(const uint8_t *frame, int32_t length, int32_t offset, DetailLine **lines, int32_t *count) {
    if (qmx::CheckDetailCapacity(count, 2) != PARSE_OK) return PARSE_NEED_LINES;
    qmx::FrameReader in(frame, length);
    qmx::LineBuilder out(lines, 2);
    out.add(offset, 2, "Type:         %04X", in.u16be(offset).value_or(0));
    out.add(0, length, "Frame length: %d", length);
    *count = out.count();
    return PARSE_OK;
}

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    qmx::FillRegistration(reg, "LNK - Test Link", 1, {}, "", 2, Summary, Details);
    return PARSE_LAST;
}
