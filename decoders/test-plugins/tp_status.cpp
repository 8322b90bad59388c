// tp_status.cpp - registration answers other than PARSE_MORE before the
// last: declaration 0 comes with status 0 (PARSE_OK), declaration 1 with 6
// (PARSE_NEED_LINES), declaration 2 with PARSE_LAST; then PARSE_REJECTED.
// Each carries a declaration the host must keep.
#include "test_plugin.h"

static int registrationCalls = 0;

TEST_EXPORT int TestPluginRegistrationCalls() { return registrationCalls; }

static ParseStatus Summary(const uint8_t *, int32_t, int32_t, SummaryResult *) { return PARSE_REJECTED; }
static ParseStatus Details(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    *count = 0;
    return PARSE_REJECTED;
}

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[1] = {0xEE};
    switch (registrationCalls++) {
    case 0:
        qmx::FillRegistration(reg, "ST0 - Test Status 0", 7, key, "Status", 0, Summary, Details);
        return PARSE_OK;
    case 1:
        qmx::FillRegistration(reg, "ST6 - Test Status 6", 7, key, "Status", 0, Summary, Details);
        return PARSE_NEED_LINES;
    case 2:
        qmx::FillRegistration(reg, "ST3 - Test Status 3", 7, key, "Status", 0, Summary, Details);
        return PARSE_LAST;
    default:
        return PARSE_REJECTED;
    }
}
