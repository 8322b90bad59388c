// frame_fuzz.cpp - fuzz target: frames through the decode chain of every
// shipped plug-in, in the shipped registration order, with details on and
// every level shown; then the same frame under a content filter and through
// the first-layer lookup that the hex pane uses.
//
// One input holds one frame or several separated by kPartSeparator: the
// plug-ins keep state from frame to frame (RPC calls waiting for their
// replies, the NNTP text mode), and a sequence in one input reproduces it.
#include <cstdio>
#include <string>

#include "chain_fixture.h"
#include "content_filter.h"
#include "fuzz_support.h"

namespace {

using zephrane::fuzz::Require;

qmx::testing::DecoderChain &Chain() {
    static qmx::testing::DecoderChain chain(zephrane::fuzz::SplitList(ZEPHRANE_FUZZ_PLUGINS));
    return chain;
}

// Every row the chain wrote is a NUL-terminated text of a detail field.
void CheckRows(const std::vector<qmx::testing::Row> &rows) {
    for (const qmx::testing::Row &row : rows) Require(row.text.size() < QMX_TEXT_SIZE, "a row longer than 255 bytes");
}

// A content filter taken from the frame's last bytes: the decoder it names,
// the value type, offset and value it compares.
void StoreFilterFrom(std::span<const uint8_t> frame, qmx::ParserTable &table, qmx::FilterSettings &settings) {
    settings = {};
    if (frame.size() < 4 || table.entryCount() == 0) return;
    const uint8_t *tail = frame.data() + frame.size() - 4;
    char name[QMX_NAME_SIZE] = {};
    table.EntryName(tail[0] % table.entryCount(), name, sizeof name);
    char value[16];
    std::snprintf(value, sizeof value, "%d", static_cast<int8_t>(tail[3]));
    qmx::StoreContentFilter(settings, name, value, static_cast<int32_t>(tail[1] % 5) - 1, tail[2]);
}

} // namespace

// libFuzzer calls this before it counts the coverage it can see: loading the
// plug-ins here puts their code among it from the start.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Chain();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qmx::testing::DecoderChain &chain = Chain();
    qmx::ParserTable &table = chain.table();
    Require(table.entryCount() > 0, "no decoder loaded");
    uint32_t sequence = 0;
    for (std::span<const uint8_t> frame : zephrane::fuzz::SplitParts({data, size})) {
        ++sequence;
        const int32_t length = static_cast<int32_t>(frame.size());
        CheckRows(chain.Decode(frame, {}, sequence, UINT32_MAX - sequence, static_cast<int32_t>(sequence)));

        int32_t offset = -1;
        int32_t headerLength = -1;
        if (table.FirstShownLayer({}, frame.data(), length, &offset, &headerLength) == 1)
            Require(offset >= 0 && headerLength >= 0, "a negative first layer");

        qmx::FilterSettings settings;
        StoreFilterFrom(frame, table, settings);
        qmx::ContentFilter filter(settings);
        table.SetContentFilter(&filter);
        CheckRows(chain.Decode(frame));
        table.FirstShownLayer({}, frame.data(), length, &offset, &headerLength);
        table.SetContentFilter(nullptr);
    }
    return 0;
}
