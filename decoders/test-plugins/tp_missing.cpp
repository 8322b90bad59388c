// tp_missing.cpp - a plug-in whose only declaration lacks its details entry.
#include "test_plugin.h"

static ParseStatus Summary(const uint8_t *, int32_t, int32_t, SummaryResult *) { return PARSE_REJECTED; }

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[2] = {0x00, 0x01};
    qmx::FillRegistration(reg, "MIS - Missing Entry", 3, key, "Test", 1, Summary, nullptr);
    return PARSE_LAST;
}
