// tp_bad.cpp - a plug-in with hostile answers: declarations with levels and
// key lengths the host cannot hold, and a decoder (key 00 03) whose result
// depends on the first byte of its layer:
//   1 next key length -1, 2 next key length 17, 3 header length -5,
//   4 header length past the frame, 5 a good layer that ends the chain.
// Its details fill 200 lines with unterminated texts and offsets and lengths
// that do not fit the row's item data, whatever it declared.
#include "test_plugin.h"

#include <cstring>

static ParseStatus Summary(const uint8_t *frame, int32_t length, int32_t offset, SummaryResult *r) {
    qmx::FrameReader in(frame, length);
    auto mode = in.u8(offset);
    if (!mode) return PARSE_REJECTED;
    qmx::BeginSummary(r, offset);
    r->headerLength = length - offset;
    const uint8_t key[1] = {0x07};
    qmx::SetNextKey(r, key, "Test Proto");
    switch (*mode) {
    case 1: r->nextKeyLength = -1; break;
    case 2: r->nextKeyLength = 17; break;
    case 3: r->headerLength = -5; break;
    case 4: r->headerLength = length - offset + 1; break;
    default: r->nextKeyLength = 0; break;
    }
    std::memset(r->summary, 'S', sizeof r->summary); // no NUL at all
    return PARSE_OK;
}

static ParseStatus Details(const uint8_t *, int32_t, int32_t, DetailLine **lines, int32_t *count) {
    int32_t n = *count;
    for (int32_t i = 0; i < n; ++i) {
        lines[i]->offset = i == 0 ? -7 : 100000;
        lines[i]->length = i == 0 ? -1 : 70000;
        std::memset(lines[i]->text, 'D', sizeof lines[i]->text);
    }
    return PARSE_OK;
}

static int calls = 0;

TEST_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    const uint8_t key[2] = {0x00, 0x03};
    switch (calls++) {
    case 0:
        qmx::FillRegistration(reg, "LV0 - Level Zero", 0, key, "Test", 1, Summary, Details);
        return PARSE_MORE;
    case 1:
        qmx::FillRegistration(reg, "LV8 - Level Eight", 8, key, "Test", 1, Summary, Details);
        return PARSE_MORE;
    case 2:
        qmx::FillRegistration(reg, "K17 - Long Key", 3, key, "Test", 1, Summary, Details);
        reg->keyLength = 17;
        return PARSE_MORE;
    case 3:
        qmx::FillRegistration(reg, "BAD - Hostile Answers", 3, key, "Test", 100000, Summary, Details);
        return PARSE_LAST;
    default:
        return PARSE_REJECTED;
    }
}
