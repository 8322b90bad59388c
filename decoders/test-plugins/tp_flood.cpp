// tp_flood.cpp - a plug-in that answers PARSE_MORE for ever, to fill the
// host's table.
#include "test_plugin.h"

#include <cstdio>

static ParseStatus Summary(const uint8_t *, int32_t, int32_t, SummaryResult *) { return PARSE_REJECTED; }
static ParseStatus Details(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    *count = 0;
    return PARSE_REJECTED;
}

static int calls = 0;

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[1] = {0xFF};
    char name[QMX_NAME_SIZE];
    std::snprintf(name, sizeof name, "FLD - Flood %d", calls++);
    qmx::FillRegistration(reg, name, 7, key, "Flood", 1, Summary, Details);
    return PARSE_MORE;
}
