// tp_top.cpp - a keyless level-4 test decoder that reports what the host
// prefilled into its result and hands those keys on unchanged.
#include "test_plugin.h"

#include <cstdio>

static ParseStatus Summary(const uint8_t *frame, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::FrameReader in(frame, length);
    if (!in.has(offset, 1)) return PARSE_REJECTED;
    char text[QMX_TEXT_SIZE];
    std::snprintf(text, sizeof text, "TOP  prefill offset %d key %02X/%d alt %02X/%d space %.*s", r->offset,
                  r->nextKey[0], r->nextKeyLength, r->nextAltKey[0], r->nextAltKeyLength,
                  r->nextKeySpaceLength, r->nextKeySpace);
    // Keeps the prefilled keys: only the layer's own fields are set.
    r->offset = offset;
    r->headerLength = 1;
    std::snprintf(r->summary, sizeof r->summary, "%s", text);
    return PARSE_OK;
}

static ParseStatus Details(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    *count = 0;
    return PARSE_OK;
}

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    qmx::FillRegistration(reg, "TOP - Keyless Test Transport", 4, {}, "Any", 0, Summary, Details);
    return PARSE_LAST;
}
