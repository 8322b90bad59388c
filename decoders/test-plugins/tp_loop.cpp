// tp_loop.cpp - test decoders that make no progress, and one honest layer
// of length 0, all following LNK's type under "Test":
//   SELF 00 05 (level 3): length 0, hands on 00 05 again (itself).
//   PING 00 06 (level 3) and PONG 00 07 (level 4): length 0, each hands on
//     the other's key, so they select each other for ever, nesting deeper.
//   BACK 00 08 (level 3): answers an offset one byte before the one given,
//     length 1, and hands on 00 08: the next layer starts where it did.
//   STEP 00 09 (level 3): one byte a layer, hands on 00 09 while bytes
//     remain: progress, but as many layers as the frame has bytes.
//   ZERO 00 0A (level 2): length 0, hands on 00 01 (NET) at the same offset,
//     as an honest header that is all selector would.
#include "test_plugin.h"

namespace {

const uint8_t kSelf[2] = {0x00, 0x05};
const uint8_t kPing[2] = {0x00, 0x06};
const uint8_t kPong[2] = {0x00, 0x07};
const uint8_t kBack[2] = {0x00, 0x08};
const uint8_t kStep[2] = {0x00, 0x09};
const uint8_t kZero[2] = {0x00, 0x0A};
const uint8_t kNet[2] = {0x00, 0x01};

// A layer at `offset` (result offset `at`) of `length` bytes handing on `next`.
ParseStatus Layer(SummaryResult *r, const char *tag, int32_t at, int32_t length, const uint8_t (&next)[2]) {
    qmx::BeginSummary(r, at);
    r->headerLength = length;
    qmx::SetNextKey(r, next, "Test");
    qmx::SetSummary(r, "%s  at %d", tag, at);
    return PARSE_OK;
}

ParseStatus SelfSummary(const uint8_t *, int32_t, int32_t offset, SummaryResult *r) {
    return Layer(r, "SELF", offset, 0, kSelf);
}
ParseStatus PingSummary(const uint8_t *, int32_t, int32_t offset, SummaryResult *r) {
    return Layer(r, "PING", offset, 0, kPong);
}
ParseStatus PongSummary(const uint8_t *, int32_t, int32_t offset, SummaryResult *r) {
    return Layer(r, "PONG", offset, 0, kPing);
}
ParseStatus BackSummary(const uint8_t *, int32_t, int32_t offset, SummaryResult *r) {
    if (offset < 1) return PARSE_REJECTED;
    return Layer(r, "BACK", offset - 1, 1, kBack);
}
ParseStatus StepSummary(const uint8_t *, int32_t length, int32_t offset, SummaryResult *r) {
    if (offset >= length) return PARSE_REJECTED;
    return Layer(r, "STEP", offset, 1, kStep);
}
ParseStatus ZeroSummary(const uint8_t *, int32_t, int32_t offset, SummaryResult *r) {
    return Layer(r, "ZERO", offset, 0, kNet);
}

ParseStatus NoDetails(const uint8_t *, int32_t, int32_t, DetailLine **, int32_t *count) {
    *count = 0;
    return PARSE_OK;
}

struct Declaration {
    const char *name;
    uint32_t level;
    const uint8_t (&key)[2];
    QmxParseSummaryFn summary;
};

const Declaration kDeclarations[] = {
    {"SELF - Test Self Loop", 3, kSelf, SelfSummary}, {"PING - Test Ping", 3, kPing, PingSummary},
    {"PONG - Test Pong", 4, kPong, PongSummary},      {"BACK - Test Back", 3, kBack, BackSummary},
    {"STEP - Test Step", 3, kStep, StepSummary},      {"ZERO - Test Zero", 2, kZero, ZeroSummary},
};

size_t registrationCalls = 0;

} // namespace

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    constexpr size_t count = sizeof kDeclarations / sizeof kDeclarations[0];
    if (registrationCalls >= count) return PARSE_REJECTED;
    const Declaration &d = kDeclarations[registrationCalls++];
    qmx::FillRegistration(reg, d.name, d.level, d.key, "Test", 0, d.summary, NoDetails);
    return registrationCalls == count ? PARSE_LAST : PARSE_MORE;
}
