// json_rows.h - qmxdump --json: a row sink that writes each frame as one
// JSON object on one line (docs/qmxdump-frame.schema.json): the frame's
// number, time and length, and its layers in order, each with the
// decoder's name, level, place, summary and detail lines.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser_table.h"
#include "text_output.h"

namespace qmx::dump {

// Writes text as the body of a JSON string (without the quotes) at out,
// which has room for 6 * text.size() bytes; returns the bytes written.
// Quotes, backslashes and controls are escaped; bytes that are not part of
// well-formed UTF-8 become \u00XX (the byte's value as a code point), so the
// output is valid UTF-8 whatever the frame held.
size_t EscapeJson(std::string_view text, char *out);

// Splits a detail line that reads "NAME : VALUE" (the first colon followed
// by a blank or the line's end, a name before it). false when it does not.
bool SplitNameValue(std::string_view text, std::string_view *name, std::string_view *value);

class JsonRows final : public RowSink {
public:
    explicit JsonRows(TextOutput &out) : out_(out) {}

    // The zero of the frames' millisecond time stamps (local midnight of
    // the capture's day).
    void SetMidnight(time_t midnight) { midnight_ = midnight; }
    // Around the decoding of each frame. A frame none of whose layers is
    // shown writes nothing, as it prints no row.
    void BeginFrame(uint32_t sequence, uint32_t timestamp, uint32_t length);
    void EndFrame();

    void LayerShown(const char *decoder, int level, int32_t offset, int32_t headerLength,
                    const char *summary) override;
    RowHandle InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) override;

private:
    void String(std::string_view text);
    void Number(int64_t value);
    void Time(uint32_t timestamp);

    TextOutput &out_;
    time_t midnight_ = 0;
    uint32_t sequence_ = 0;
    uint32_t timestamp_ = 0;
    uint32_t length_ = 0;
    bool frameOpen_ = false;    // the frame's object has been started
    bool layerOpen_ = false;    // a layer's object is open
    bool detailsOpen_ = false;  // its "details" array is open
    // The date and time text of the last whole second written, which most
    // frames share with the one before.
    time_t cachedSecond_ = -1;
    char cachedText_[24] = {};
};

} // namespace qmx::dump
