// decoder_support.cpp - the summary, registration and line helpers shared
// by the decoder plug-ins.
#include "decoder_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zephrane/bounded_format.h"
#include "zephrane/clear_bytes.h"

namespace qmx {

void BeginSummary(SummaryResult *result, int32_t offset) {
    zephrane::ClearBytes(result, sizeof *result);
    result->offset = offset;
}

void SetSummary(SummaryResult *result, const char *format, ...) {
    va_list args;
    va_start(args, format);
    zephrane::FormatTextV(result->summary, sizeof result->summary, format, args);
    va_end(args);
}

void SetNextKey(SummaryResult *result, std::span<const uint8_t> key, std::string_view keySpace) {
    size_t n = std::min(key.size(), sizeof result->nextKey);
    if (n != 0) std::memcpy(result->nextKey, key.data(), n);
    result->nextKeyLength = static_cast<int32_t>(n);
    size_t s = std::min(keySpace.size(), sizeof result->nextKeySpace);
    std::memset(result->nextKeySpace, 0, sizeof result->nextKeySpace);
    if (s != 0) std::memcpy(result->nextKeySpace, keySpace.data(), s);
    result->nextKeySpaceLength = static_cast<int32_t>(s);
}

void SetNextAltKey(SummaryResult *result, std::span<const uint8_t> key) {
    size_t n = std::min(key.size(), sizeof result->nextAltKey);
    if (n != 0) std::memcpy(result->nextAltKey, key.data(), n);
    result->nextAltKeyLength = static_cast<int32_t>(n);
}

ParseStatus CheckDetailCapacity(int32_t *count, int32_t need) {
    if (*count < need) {
        *count = need;
        return PARSE_NEED_LINES;
    }
    return PARSE_OK;
}

void FillRegistration(ParserRegistration *reg, const char *name, uint32_t level,
                      std::span<const uint8_t> key, std::string_view keySpace,
                      uint32_t maxDetailLines, QmxParseSummaryFn summary,
                      QmxParseDetailsFn details) {
    std::memset(reg, 0, sizeof *reg);
    std::snprintf(reg->name, sizeof reg->name, "%s", name);
    reg->level = level;
    size_t n = std::min(key.size(), sizeof reg->key);
    if (n != 0) std::memcpy(reg->key, key.data(), n);
    reg->keyLength = static_cast<uint32_t>(n);
    size_t s = std::min(keySpace.size(), sizeof reg->keySpace);
    if (s != 0) std::memcpy(reg->keySpace, keySpace.data(), s);
    reg->keySpaceLength = static_cast<uint32_t>(s);
    reg->maxDetailLines = maxDetailLines;
    reg->parseSummary = summary;
    reg->parseDetails = details;
}

bool LineBuilder::add(int32_t offset, int32_t length, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool added = addv(offset, length, format, args);
    va_end(args);
    return added;
}

bool LineBuilder::addv(int32_t offset, int32_t length, const char *format, va_list args) {
    if (full()) return false;
    DetailLine *line = lines_[count_++];
    line->offset = offset;
    line->length = length;
    zephrane::FormatTextV(line->text, sizeof line->text, format, args);
    return true;
}

} // namespace qmx
