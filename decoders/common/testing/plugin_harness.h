// plugin_harness.h - test support for decoder plug-ins: a private instance
// of a built plug-in file, calls of its entries on exactly-sized copies of a
// frame, and the bounds checks every decoder must pass on every prefix of a
// frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qmx_parser.h"

namespace qmx::testing {

// A plug-in file loaded from a private copy, so that its static state (the
// registration counter, a decoder's mode) starts fresh in every instance.
class PluginInstance {
public:
    explicit PluginInstance(const std::string &path);
    ~PluginInstance();
    PluginInstance(const PluginInstance &) = delete;
    PluginInstance &operator=(const PluginInstance &) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string &error() const { return error_; }
    void *symbol(const char *name) const;

    QmxParseRegisterFn registration() const;
    // "QmxParseSummary" + tag and "QmxParseDetails" + tag.
    QmxParseSummaryFn summary(std::string_view tag) const;
    QmxParseDetailsFn details(std::string_view tag) const;

private:
    void *handle_ = nullptr;
    std::string error_;
};

// Where the tests put a payload in a frame: behind the 54 bytes of an
// Ethernet, IP and TCP header, so that layer offsets are never 0.
inline constexpr int32_t kPayloadOffset = 54;

// The bytes of a text (which may hold NULs and any byte).
std::vector<uint8_t> Bytes(std::string_view text);
// text written times times.
std::string Repeat(std::string_view text, int times);
// payload behind offset zero bytes.
std::vector<uint8_t> Behind(std::span<const uint8_t> payload, int32_t offset = kPayloadOffset);
std::vector<uint8_t> Behind(std::string_view payload, int32_t offset = kPayloadOffset);

struct SummaryCall {
    ParseStatus status;
    SummaryResult result;
    std::string text() const { return result.summary; }
};
// Calls a summary entry on a copy of frame of exactly its length.
SummaryCall CallSummary(QmxParseSummaryFn summary, std::span<const uint8_t> frame, int32_t offset);

struct Line {
    int32_t offset;
    int32_t length;
    std::string text;
    bool operator==(const Line &) const = default;
};
struct DetailsCall {
    ParseStatus status;
    int32_t count;
    std::vector<Line> lines; // the first count lines of the pool
};
// Calls a details entry on a copy of frame with a pool of capacity lines.
DetailsCall CallDetails(QmxParseDetailsFn details, std::span<const uint8_t> frame, int32_t offset,
                        int32_t capacity = QMX_DETAIL_CAPACITY);

// Summarises payload behind kPayloadOffset and checks what every layer that
// takes the rest of the frame gives: PARSE_OK, the offset, headerLength equal
// to the payload's length, no next key, and the text.
void ExpectPayloadSummary(QmxParseSummaryFn summary, std::string_view payload, std::string_view text);

// Details of payload behind kPayloadOffset: PARSE_OK with exactly lines,
// whose offsets are given from the payload's start.
void ExpectDetailLines(QmxParseDetailsFn details, std::string_view payload, std::vector<Line> lines);

// The first rules of a details entry, on payload behind kPayloadOffset: a
// capacity one below need gives PARSE_NEED_LINES with *count = need; an
// empty payload gives emptyStatus with *count 0.
void ExpectNeedAndEmpty(QmxParseDetailsFn details, std::string_view payload, int32_t need, ParseStatus emptyStatus);

// Runs summary and details (each when given) on every prefix of frame, each
// copied to a buffer of exactly its length so that AddressSanitizer catches
// a read past the end, and checks what the host relies on: a cleared record
// with the given offset, a layer inside the frame, texts under 256 bytes, at
// most maxLines lines, each inside the frame.
void ExpectSafeOnEveryPrefix(QmxParseSummaryFn summary, QmxParseDetailsFn details, std::span<const uint8_t> frame,
                             int32_t offset, int32_t maxLines);

// One declaration a plug-in is expected to make, and the entries (by tag)
// it must point to.
struct ExpectedDeclaration {
    std::string name;
    std::vector<uint8_t> key;
    std::string keySpace;
    uint32_t maxDetailLines;
    std::string tag;
    uint32_t level = QMX_LEVEL_APPLICATION;
};

// Calls the registration entry of a fresh instance and checks each record,
// all of whose unlisted bytes must be 0. A plug-in with one declaration must
// answer PARSE_LAST with it on every call; one with several PARSE_MORE, ...,
// PARSE_LAST, then PARSE_REJECTED.
void ExpectRegistrations(const PluginInstance &plugin, const std::vector<ExpectedDeclaration> &expected);

std::ostream &operator<<(std::ostream &out, const Line &line);

} // namespace qmx::testing
