// tp_prefix.cpp - a level-3 test decoder PRE on the one-byte key 00 under
// "Test": a prefix of LNK's two-byte types. Keys compare over the length
// handed on, so it follows type 00 00 (its key padded with zeros) and no
// other.
#include "test_plugin.h"

static ParseStatus Summary(const uint8_t *, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::BeginSummary(r, offset);
    r->headerLength = length - offset;
    qmx::SetSummary(r, "PRE  prefix");
    return PARSE_OK;
}

static ParseStatus Details(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    *count = 0;
    return PARSE_OK;
}

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[1] = {0x00};
    qmx::FillRegistration(reg, "PRE - Test Prefix", 3, key, "Test", 0, Summary, Details);
    return PARSE_LAST;
}
