// plugin_entries.h - test support for calling the entries of the link,
// network and transport plug-ins directly in their built .so files, on top
// of the decoders' shared plug-in harness: the files, the decoders with the
// lines they need, a line pool that tells written records from untouched
// ones, and exactly-sized frame copies for the prefix loops.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_harness.h"
#include "qmx_parser.h"

namespace lt {

using qmx::testing::Line;

// The built file of one of this suite's plug-ins ("qpdtcp", ...) or of the
// port probe ("lt_port_probe").
std::string PluginFile(std::string_view plugin);

// One instance of a plug-in for the whole test process (loaded on first
// use; a failed load fails the test).
const qmx::testing::PluginInstance &Plugin(std::string_view plugin);

// The summary and details entries of one decoder, found by their plain
// export names: "QmxParseSummary<tag>", "QmxParseDetails<tag>".
struct Decoder {
    QmxParseSummaryFn summary;
    QmxParseDetailsFn details;
};
Decoder FindDecoder(std::string_view plugin, std::string_view tag);

// The decoders of this suite's plug-ins with the lines they need.
struct DecoderInfo {
    const char *plugin;
    const char *tag;
    int32_t need;
};
extern const std::array<DecoderInfo, 7> kDecoders;

// The host's side of a details call: 200 records, each filled with a marker
// first so that a record the decoder did not write can be told.
class LinePool {
public:
    LinePool();
    DetailLine **lines() { return pointers_.data(); }
    // True when record i still holds nothing but the marker.
    bool untouched(size_t i) const;
    // Records 0 to count - 1 as lines.
    std::vector<Line> take(int32_t count) const;

private:
    std::array<DetailLine, QMX_DETAIL_CAPACITY> records_;
    std::array<DetailLine *, QMX_DETAIL_CAPACITY> pointers_;
};

// A frame copied into a buffer of exactly its size, so that AddressSanitizer
// reports any read past its end.
class ExactFrame {
public:
    explicit ExactFrame(std::span<const uint8_t> bytes);
    const uint8_t *data() const { return bytes_.get(); }
    int32_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    int32_t size_;
};

// Text of a key: its bytes in upper-case hex, without separators.
std::string KeyHex(const uint8_t *key, int32_t length);

} // namespace lt
