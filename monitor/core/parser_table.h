// parser_table.h - the monitor's decoder table and the decode chain.
//
// The table loads the decoder plug-ins named under <appKey>\ParsingDLL in the
// registry, lets each register its decoders and walks frames through them,
// layer by layer, into rows of a packet view. It knows no protocol itself and
// no Qt: the view is reached through the RowSink interface (the GUI's tree
// and qmxdump's text output implement it), status texts through StatusSink.
//
// A walk ends when a decoder would be called again at an offset where it
// already decoded a layer of the frame, or after as many layers as the table
// has entries, so a plug-in that makes no progress cannot hold it.
//
// Threads: every walk of one frame (DecodeFrame, FirstShownLayer) runs under
// the table's lock from its first summary call to its last, because the
// plug-ins keep unprotected static state and the table keeps per-frame state
// (layerStates, layerOffset, decoded, the line buffers). LoadDecoders runs
// once, before any frame is walked.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qmx_parser.h"

namespace qmx {

inline constexpr int kLevelCount = 7;
inline constexpr int kMaxEntries = 100;

// A row of the packet view; kNoRow stands for "none" (the top level).
using RowHandle = std::uintptr_t;
inline constexpr RowHandle kNoRow = 0;

class RowSink {
public:
    virtual ~RowSink() = default;
    // Adds a row as the last child of parent (top level for kNoRow) and
    // returns it, or kNoRow when it could not be added.
    virtual RowHandle InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) = 0;
    // Called just before the row of each layer shown, with what that row's
    // text does not hold apart: the decoder's name, its level, where its
    // header lies and its own summary. Sinks that keep rows alone need not
    // care.
    virtual void LayerShown(const char *decoder, int level, int32_t offset, int32_t headerLength,
                            const char *summary) {
        (void)decoder, (void)level, (void)offset, (void)headerLength, (void)summary;
    }
};

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // A text for part 0 of the status bar.
    virtual void ShowStatus(const char *text) = 0;
};

// The view switches that decide which layers get rows.
struct ViewSwitches {
    std::array<bool, kLevelCount> levelShown{true, true, true, true, true, true, true};
    bool showDetails = true;
};

class ParserTable;

// The content filter: decides, after a successful summary, whether the layer
// of an entry must not get a row. Called under the table's lock.
class ContentFilterHook {
public:
    virtual ~ContentFilterHook() = default;
    virtual bool Rejects(const ParserTable &table, int entryIndex, const uint8_t *frame,
                         int32_t frameLength) const = 0;
};

// One registered decoder.
struct ParserEntry {
    char name[QMX_NAME_SIZE];
    void *library;        // the library that registered it; stays loaded
    int32_t level;
    int32_t layerOffset;  // per frame: where this entry was selected
    int32_t decoded;      // 1 when its last summary returned PARSE_OK
    uint8_t key[QMX_KEY_SIZE];
    int32_t keyLength;
    uint8_t altKey[QMX_KEY_SIZE];
    int32_t altKeyLength;
    uint8_t keySpace[QMX_KEY_SIZE];
    int32_t keySpaceLength;
    QmxParseSummaryFn parseSummary;
    QmxParseDetailsFn parseDetails;
};

// The result of the last layer decoded at one level.
struct LayerState {
    int32_t level;
    int32_t nextOffset;
    uint8_t nextKey[QMX_KEY_SIZE];
    int32_t nextKeyLength;
    uint8_t nextAltKey[QMX_KEY_SIZE];
    int32_t nextAltKeyLength;
    uint8_t nextKeySpace[QMX_KEY_SIZE];
    int32_t nextKeySpaceLength;
};
static_assert(sizeof(LayerState) == 68);

// Item data of a row below the top level: bit 31 set, the byte length in
// bits 30 to 16 and the byte offset in bits 15 to 0. Values that do not fit
// are clamped (offset to 65535, length to 32767; negatives to 0). Inline:
// every row of a decoded frame packs one.
inline int32_t PackItemData(int32_t offset, int32_t length) {
    uint32_t off = static_cast<uint32_t>(std::clamp(offset, 0, 0xFFFF));
    uint32_t len = static_cast<uint32_t>(std::clamp(length, 0, 0x7FFF));
    return static_cast<int32_t>(0x80000000u | len << 16 | off);
}
inline bool IsPackedItemData(int32_t itemData) { return itemData < 0; }
inline int32_t PackedOffset(int32_t itemData) { return static_cast<int32_t>(static_cast<uint32_t>(itemData) & 0xFFFFu); }
inline int32_t PackedLength(int32_t itemData) { return static_cast<int32_t>((static_cast<uint32_t>(itemData) >> 16) & 0x7FFFu); }

// "%02d:%02d:%02d.%03d" of a millisecond time stamp; hours are not reduced
// modulo 24. The buffer holds at least 16 bytes.
void FormatTimestamp(uint32_t milliseconds, char *buffer, size_t size);

// Finds a library's registration entry: the decorated name first, then the
// plain one. lookup is dlsym for loaded libraries.
QmxParseRegisterFn FindRegisterEntry(void *library, void *(*lookup)(void *, const char *));

class ParserTable {
public:
    ParserTable();
    ~ParserTable();
    ParserTable(const ParserTable &) = delete;
    ParserTable &operator=(const ParserTable &) = delete;

    // Loads the plug-ins of "<appKey>\ParsingDLL" under HKEY_LOCAL_MACHINE.
    // Returns the number of entries registered.
    int LoadDecoders(const char *appKey, StatusSink *status);

    void SetContentFilter(const ContentFilterHook *filter);

    // Where the walks report a decoder that makes no progress (its frames
    // end at the layer before it): called under the table's lock, from the
    // thread that walks, once per decoder. None by default; the sink must
    // outlive the table or be replaced first.
    void SetStatusSink(StatusSink *status);

    // Decodes one frame into rows of the view; rowKey is the item data of the
    // frame's top-level row.
    void DecodeFrame(RowSink &view, const ViewSwitches &switches, uint32_t sequence,
                     uint32_t timestamp, const uint8_t *frame, int32_t frameLength, int32_t rowKey);

    // 1 with the offset and header length of the first layer DecodeFrame
    // would show, 0 when none would be shown.
    int FirstShownLayer(const ViewSwitches &switches, const uint8_t *frame, int32_t frameLength,
                        int32_t *offset, int32_t *length);

    // Copies an entry's name; 1 on success, 0 for an index out of range.
    int EntryName(int index, char *buffer, size_t size) const;

    // The single steps of a walk; the caller holds lock() around a walk.
    // summaryText, when given, receives up to 256 bytes.
    int RunSummary(int index, const uint8_t *frame, int32_t frameLength, char *summaryText,
                   int32_t *offset, int32_t *headerLength);
    // count: in, the capacity offered (at most kDetailSlots); out, lines copied.
    int RunDetails(int index, const uint8_t *frame, int32_t frameLength,
                   char (*texts)[QMX_TEXT_SIZE], int32_t *count, int32_t *offsets, int32_t *lengths);

    int entryCount() const { return entryCount_; }
    int maxDetailLines() const { return maxDetailLines_; }
    const ParserEntry &entry(int index) const { return entries_[static_cast<size_t>(index)]; }
    const LayerState &layerState(int level) const { return layerStates_[static_cast<size_t>(level - 1)]; }
    std::mutex &lock() { return lock_; }

    static constexpr int kDetailSlots = QMX_DETAIL_CAPACITY;

private:
    struct Walk;
    void RegisterLibrary(const char *path, StatusSink *status);
    // RunSummary and RunDetails without copying the texts out: the walk
    // reads them where the plug-in wrote them.
    bool Summarise(int index, const uint8_t *frame, int32_t frameLength, SummaryResult &result);
    int32_t FillDetailPool(int index, const uint8_t *frame, int32_t frameLength, int32_t capacity);
    int FindRootParser() const;
    int FindNextParser(int start, const LayerState &state) const;
    void ReportLoop(int index);

    std::mutex lock_;
    int32_t entryCount_ = 0;
    std::array<ParserEntry, kMaxEntries> entries_{};
    std::array<LayerState, kLevelCount> layerStates_{};
    int32_t maxDetailLines_ = 0;
    std::vector<DetailLine> detailRecords_;  // allocated once after loading
    std::vector<DetailLine *> detailPool_;
    std::vector<void *> libraries_;          // closed when the table ends
    const ContentFilterHook *contentFilter_ = nullptr;
    StatusSink *status_ = nullptr;
    std::array<bool, kMaxEntries> loopReported_{};
};

} // namespace qmx
