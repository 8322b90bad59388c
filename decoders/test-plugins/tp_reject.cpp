// tp_reject.cpp - a level-3 test decoder on NET's key that rejects every frame.
#include "test_plugin.h"

static int summaryCalls = 0;

static ParseStatus Summary(const uint8_t *, int32_t, int32_t, SummaryResult *) {
    ++summaryCalls;
    return PARSE_REJECTED;
}

static ParseStatus Details(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    *count = 0;
    return PARSE_REJECTED;
}

TEST_EXPORT int TestPluginSummaryCalls() { return summaryCalls; }

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[2] = {0x00, 0x01};
    qmx::FillRegistration(reg, "REJ - Always Rejects", 3, key, "Test", 1, Summary, Details);
    return PARSE_LAST;
}
