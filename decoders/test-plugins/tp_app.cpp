// tp_app.cpp - a level-5 test decoder on key 07 (alt key 77) under "Test
// Proto" that ends the chain; it needs 5 detail lines.
#include "test_plugin.h"


static ParseStatus Summary(const uint8_t *, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::BeginSummary(r, offset);
    r->headerLength = length - offset;
    qmx::SetSummary(r, "APP  data %d bytes", length - offset);
    return PARSE_OK;
}

static ParseStatus Details(const uint8_t *, int32_t length, int32_t offset, DetailLine **lines, int32_t *count) {
    if (qmx::CheckDetailCapacity(count, 5) != PARSE_OK) return PARSE_NEED_LINES;
    if (offset == length) {
        *count = 0;
        return PARSE_REJECTED;
    }
    qmx::LineBuilder out(lines, 5);
    for (int i = 0; i < 5; ++i) out.add(offset, 1, "Line %d", i);
    *count = out.count();
    return PARSE_OK;
}

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[1] = {0x07};
    qmx::FillRegistration(reg, "APP - Test Application", 5, key, "Test Proto", 5, Summary, Details);
    reg->altKey[0] = 0x77;
    reg->altKeyLength = 1;
    return PARSE_LAST;
}
