// decoder_support.h - helpers every decoder plug-in uses to fill the records
// of the plug-in interface: the summary result, the detail line builder and
// the capacity rule of the details entry.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string_view>

#include "qmx_parser.h"

namespace qmx {

// Clears the whole record and sets the layer's offset, as every summary
// entry must before it fills anything else.
void BeginSummary(SummaryResult *result, int32_t offset);

// Formats the summary text, cut to 255 characters.
void SetSummary(SummaryResult *result, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Names the next layer's selector; the key space is copied without NUL
// when it fills all 16 bytes.
void SetNextKey(SummaryResult *result, std::span<const uint8_t> key, std::string_view keySpace);
void SetNextAltKey(SummaryResult *result, std::span<const uint8_t> key);

// Capacity test of a details entry: when *count is below need, sets *count
// to need and returns PARSE_NEED_LINES; otherwise PARSE_OK.
ParseStatus CheckDetailCapacity(int32_t *count, int32_t need);

// Fills a registration record: clears all of it, then sets the fields.
void FillRegistration(ParserRegistration *reg, const char *name, uint32_t level,
                      std::span<const uint8_t> key, std::string_view keySpace,
                      uint32_t maxDetailLines, QmxParseSummaryFn summary,
                      QmxParseDetailsFn details);

// Builds detail lines into the host's pool: add() stops at the limit (the
// smaller of the capacity offered and the decoder's maxDetailLines), cuts
// each text at 255 characters and never writes past the 256-byte field.
class LineBuilder {
public:
    LineBuilder(DetailLine **lines, int32_t limit) : lines_(lines), limit_(limit > 0 ? limit : 0) {}

    // Returns false (and adds nothing) once the limit is reached.
    bool add(int32_t offset, int32_t length, const char *format, ...)
        __attribute__((format(printf, 4, 5)));
    bool addv(int32_t offset, int32_t length, const char *format, va_list args);

    int32_t count() const { return count_; }
    bool full() const { return count_ >= limit_; }
    int32_t left() const { return limit_ - count_; }

private:
    DetailLine **lines_;
    int32_t limit_;
    int32_t count_ = 0;
};

} // namespace qmx
