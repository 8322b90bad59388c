// tp_endless.cpp - a plug-in that answers PARSE_OK for ever with a
// declaration that lacks its details entry: the host keeps nothing of it
// and must still stop calling.
#include "test_plugin.h"

static int registrationCalls = 0;

TEST_EXPORT int TestPluginRegistrationCalls() { return registrationCalls; }

static ParseStatus Summary(const uint8_t *, int32_t, int32_t, SummaryResult *) { return PARSE_REJECTED; }

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    ++registrationCalls;
    const uint8_t key[1] = {0xEF};
    qmx::FillRegistration(reg, "END - Test Endless", 7, key, "Endless", 0, Summary, nullptr);
    return PARSE_OK;
}
