// parser_table.cpp - loading the decoder plug-ins and walking frames
// through them (the decode chain).
//
// Sections: time texts; loading; single steps (summary, details); selection
// of decoders; the walks (DecodeFrame, FirstShownLayer).
#include "parser_table.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zephrane/bounded_format.h"
#include "zephrane/clear_bytes.h"
#include "zephrane/registry.h"

namespace qmx {

namespace reg = zephrane::registry;

// ---- Time texts ------------------------------------------------------------

// The time text's format, also spliced into the top-level row's format so
// that the whole prefix of a frame's row takes one formatting call.
#define QMX_TIMESTAMP_FORMAT "%02d:%02d:%02d.%03d"

namespace {

// The fields of QMX_TIMESTAMP_FORMAT for a millisecond time stamp.
struct TimeFields {
    int hours, minutes, seconds, milliseconds;
};

TimeFields SplitTimestamp(uint32_t t) {
    return {static_cast<int>(t / 3600000), static_cast<int>((t / 1000 % 3600) / 60),
            static_cast<int>((t / 1000 % 3600) % 60), static_cast<int>(t % 1000)};
}

// The text of a frame's top-level row: its number, its time and the
// summary. false, leaving the summary to stand alone, when they do not fit
// the 255 characters of a row.
bool FormatFrameRow(char (&row)[QMX_TEXT_SIZE], uint32_t sequence, uint32_t timestamp, const char *summary) {
    TimeFields f = SplitTimestamp(timestamp);
    int n = zephrane::FormatText(row, sizeof row, "%8lu  " QMX_TIMESTAMP_FORMAT "  %s", static_cast<unsigned long>(sequence),
                          f.hours, f.minutes, f.seconds, f.milliseconds, summary);
    return n >= 0 && n < QMX_TEXT_SIZE;
}

} // namespace

void FormatTimestamp(uint32_t t, char *buffer, size_t size) {
    TimeFields f = SplitTimestamp(t);
    zephrane::FormatText(buffer, size, QMX_TIMESTAMP_FORMAT, f.hours, f.minutes, f.seconds, f.milliseconds);
}

// ---- Construction and loading -------------------------------------------

ParserTable::ParserTable() = default;

ParserTable::~ParserTable() {
    for (void *library : libraries_) dlclose(library);
}

void ParserTable::SetContentFilter(const ContentFilterHook *filter) {
    std::lock_guard<std::mutex> guard(lock_);
    contentFilter_ = filter;
}

static void Report(StatusSink *status, const char *text) {
    if (status != nullptr) status->ShowStatus(text);
}

int ParserTable::LoadDecoders(const char *appKey, StatusSink *status) {
    char path[512];
    std::snprintf(path, sizeof path, "%s\\ParsingDLL", appKey);
    reg::Key parsingKey;
    if (reg::OpenKey(path, parsingKey) != reg::REG_OK) {
        char text[QMX_TEXT_SIZE + 64];
        std::snprintf(text, sizeof text, "No ParsingDLL entry found in %s", appKey);
        Report(status, text);
        return entryCount_;
    }
    std::string subkeyName;
    for (uint32_t index = 0; reg::EnumSubkey(parsingKey, index, subkeyName) == reg::REG_OK; ++index) {
        reg::Key subkey;
        if (reg::OpenSubkey(parsingKey, subkeyName, subkey) != reg::REG_OK) continue;
        reg::Value value;
        // The path must fit the 256-byte buffer with its NUL.
        if (reg::ReadValue(subkey, "Path", value) != reg::REG_OK || value.type != reg::ValueType::String ||
            value.text.empty() || value.text.size() >= QMX_TEXT_SIZE)
            continue;
        if (entryCount_ < kMaxEntries) RegisterLibrary(value.text.c_str(), status);
    }
    // The pool holds as many lines as a details call is offered, so that a
    // plug-in filling more than it declared cannot write past it.
    detailRecords_.assign(kDetailSlots, DetailLine{});
    detailPool_.resize(kDetailSlots);
    for (size_t i = 0; i < detailPool_.size(); ++i) detailPool_[i] = &detailRecords_[i];
    return entryCount_;
}

// A declaration the host can hold: both entries set, a level it keeps a
// state for, and keys that fit their arrays.
static bool IsUsable(const ParserRegistration &r) {
    return r.parseSummary != nullptr && r.parseDetails != nullptr && r.level >= QMX_LEVEL_MIN &&
           r.level <= QMX_LEVEL_MAX && r.keyLength <= QMX_KEY_SIZE && r.altKeyLength <= QMX_KEY_SIZE &&
           r.keySpaceLength <= QMX_KEY_SIZE;
}

QmxParseRegisterFn FindRegisterEntry(void *library, void *(*lookup)(void *, const char *)) {
    for (const char *name : {QMX_REGISTER_DECORATED, QMX_REGISTER_PLAIN}) {
        if (void *entry = lookup(library, name)) return reinterpret_cast<QmxParseRegisterFn>(entry);
    }
    return nullptr;
}

void ParserTable::RegisterLibrary(const char *path, StatusSink *status) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    QmxParseRegisterFn registerEntry = FindRegisterEntry(library, dlsym);
    int accepted = 0;
    // Every answer but PARSE_REJECTED carries a declaration, and only
    // PARSE_LAST ends the library's list. A plug-in that never says either
    // must not hold the start-up: no library gets more calls than the table
    // has entries, plus room for dropped declarations.
    for (int calls = 0; registerEntry != nullptr && entryCount_ < kMaxEntries && calls < 4 * kMaxEntries;
         ++calls) {
        ParserRegistration r;
        std::memset(&r, 0, sizeof r);
        ParseStatus answer = registerEntry(&r);
        if (answer == PARSE_REJECTED) break;
        maxDetailLines_ = std::max<int32_t>(maxDetailLines_, static_cast<int32_t>(std::min<uint32_t>(
                                                                 r.maxDetailLines, kDetailSlots)));
        if (IsUsable(r)) {
            ParserEntry &e = entries_[static_cast<size_t>(entryCount_)];
            std::memset(&e, 0, sizeof e);
            std::memcpy(e.name, r.name, sizeof e.name);
            e.name[sizeof e.name - 1] = '\0';
            e.library = library;
            e.level = static_cast<int32_t>(r.level);
            std::memcpy(e.key, r.key, sizeof e.key);
            e.keyLength = static_cast<int32_t>(r.keyLength);
            std::memcpy(e.altKey, r.altKey, sizeof e.altKey);
            e.altKeyLength = static_cast<int32_t>(r.altKeyLength);
            std::memcpy(e.keySpace, r.keySpace, sizeof e.keySpace);
            e.keySpaceLength = static_cast<int32_t>(r.keySpaceLength);
            e.parseSummary = r.parseSummary;
            e.parseDetails = r.parseDetails;
            ++entryCount_;
            ++accepted;
            char text[64];
            std::snprintf(text, sizeof text, "%u protocol parsers registered", static_cast<unsigned>(entryCount_));
            Report(status, text);
        }
        if (answer == PARSE_LAST) break;
    }
    if (accepted == 0) {
        dlclose(library);
        return;
    }
    libraries_.push_back(library);
}

int ParserTable::EntryName(int index, char *buffer, size_t size) const {
    if (index < 0 || index >= entryCount_ || buffer == nullptr || size == 0) return 0;
    std::snprintf(buffer, size, "%s", entries_[static_cast<size_t>(index)].name);
    return 1;
}

// ---- Single steps --------------------------------------------------------

bool ParserTable::Summarise(int index, const uint8_t *frame, int32_t frameLength, SummaryResult &result) {
    if (index < 0 || index >= entryCount_) return false;
    ParserEntry &e = entries_[static_cast<size_t>(index)];
    zephrane::ClearBytes(&result, sizeof result);
    if (e.keyLength == 0 && e.level >= 2) {
        // A keyless decoder may hand the keys of the level below on unchanged.
        const LayerState &below = layerStates_[static_cast<size_t>(e.level - 2)];
        result.offset = below.nextOffset;
        std::memcpy(result.nextKey, below.nextKey, sizeof result.nextKey);
        result.nextKeyLength = below.nextKeyLength;
        std::memcpy(result.nextAltKey, below.nextAltKey, sizeof result.nextAltKey);
        result.nextAltKeyLength = below.nextAltKeyLength;
        std::memcpy(result.nextKeySpace, below.nextKeySpace, sizeof result.nextKeySpace);
        result.nextKeySpaceLength = below.nextKeySpaceLength;
    }
    ParseStatus status = e.parseSummary(frame, frameLength, e.layerOffset, &result);
    // A result whose lengths would index past the key arrays, or whose layer
    // lies outside the frame, is no better than a rejection.
    auto fitsKey = [](int32_t n) { return n >= 0 && n <= QMX_KEY_SIZE; };
    bool sane = fitsKey(result.nextKeyLength) && fitsKey(result.nextAltKeyLength) &&
                fitsKey(result.nextKeySpaceLength) && result.offset >= 0 && result.headerLength >= 0 &&
                static_cast<int64_t>(result.offset) + result.headerLength <= std::max(frameLength, 0);
    if (status != PARSE_OK || !sane) {
        e.decoded = 0;
        return false;
    }
    e.decoded = 1;
    LayerState &state = layerStates_[static_cast<size_t>(e.level - 1)];
    state.level = e.level;
    state.nextOffset = result.offset + result.headerLength;
    std::memcpy(state.nextKey, result.nextKey, sizeof state.nextKey);
    state.nextKeyLength = result.nextKeyLength;
    std::memcpy(state.nextAltKey, result.nextAltKey, sizeof state.nextAltKey);
    state.nextAltKeyLength = result.nextAltKeyLength;
    std::memcpy(state.nextKeySpace, result.nextKeySpace, sizeof state.nextKeySpace);
    state.nextKeySpaceLength = result.nextKeySpaceLength;
    result.summary[QMX_TEXT_SIZE - 1] = '\0';
    return true;
}

int ParserTable::RunSummary(int index, const uint8_t *frame, int32_t frameLength, char *summaryText,
                            int32_t *offset, int32_t *headerLength) {
    SummaryResult result;
    if (!Summarise(index, frame, frameLength, result)) return 0;
    if (summaryText != nullptr) std::memcpy(summaryText, result.summary, std::strlen(result.summary) + 1);
    if (offset != nullptr) *offset = result.offset;
    if (headerLength != nullptr) *headerLength = result.headerLength;
    return 1;
}

// Runs the details entry of a valid index into the pool (LoadDecoders has
// filled it); returns the number of lines to use, each text cut to 255
// characters in place, or -1 when the entry failed.
int32_t ParserTable::FillDetailPool(int index, const uint8_t *frame, int32_t frameLength, int32_t capacity) {
    const ParserEntry &e = entries_[static_cast<size_t>(index)];
    capacity = std::clamp(capacity, 0, static_cast<int32_t>(kDetailSlots));
    int32_t filled = capacity;
    if (e.parseDetails(frame, frameLength, e.layerOffset, detailPool_.data(), &filled) != PARSE_OK) return -1;
    int32_t limit = std::max(std::min({filled, maxDetailLines_, capacity}), 0);
    for (int32_t i = 0; i < limit; ++i) detailPool_[static_cast<size_t>(i)]->text[QMX_TEXT_SIZE - 1] = '\0';
    return limit;
}

int ParserTable::RunDetails(int index, const uint8_t *frame, int32_t frameLength, char (*texts)[QMX_TEXT_SIZE],
                            int32_t *count, int32_t *offsets, int32_t *lengths) {
    if (index < 0 || index >= entryCount_ || count == nullptr || detailPool_.empty()) return 0;
    int32_t lines = FillDetailPool(index, frame, frameLength, *count);
    if (lines < 0) {
        *count = 0;
        return 0;
    }
    for (int32_t i = 0; i < lines; ++i) {
        const DetailLine &line = *detailPool_[static_cast<size_t>(i)];
        std::memcpy(texts[i], line.text, std::strlen(line.text) + 1);
        offsets[i] = line.offset;
        lengths[i] = line.length;
    }
    *count = lines;
    return 1;
}

// ---- Selection -----------------------------------------------------------

int ParserTable::FindRootParser() const {
    for (int i = 0; i < entryCount_; ++i) {
        const ParserEntry &e = entries_[static_cast<size_t>(i)];
        if (e.level == 1 && e.keyLength == 0) return i;
    }
    return -1;
}

// True when the first n bytes of a and b agree. Most entries a search
// passes differ from the key in its first byte, so that is tested before
// the library call.
static bool SameBytes(const uint8_t *a, const uint8_t *b, int32_t n) {
    return n == 0 || (a[0] == b[0] && std::memcmp(a, b, static_cast<size_t>(n)) == 0);
}

int ParserTable::FindNextParser(int start, const LayerState &state) const {
    if (state.nextKeyLength == 0) return -1;
    for (int i = std::max(start, 0); i < entryCount_; ++i) {
        const ParserEntry &e = entries_[static_cast<size_t>(i)];
        if (e.keyLength == 0 && e.level == state.level + 1) return i;
        bool keyMatches =
            SameBytes(e.key, state.nextKey, state.nextKeyLength) ||
            (state.nextAltKeyLength != 0 && SameBytes(e.altKey, state.nextAltKey, state.nextAltKeyLength));
        if (keyMatches && SameBytes(e.keySpace, state.nextKeySpace, state.nextKeySpaceLength)) return i;
    }
    return -1;
}

// ---- The walks -----------------------------------------------------------

// The state of one walk through the chain: the entry selected, its level,
// the layer state that the next search uses, and the layers decoded so far.
//
// Plug-ins are outside code, and one that makes no progress (a layer of
// length 0 that hands on its own key, two that select each other, a result
// offset that moves back) would keep the walk, and the table's lock, for
// ever. An honest chain never decodes the same entry at the same offset
// twice and has no more layers than the table has entries; a walk that
// would do either ends there, keeping the rows it has made.
struct ParserTable::Walk {
    struct Layer {
        int entry;
        int32_t offset;
    };

    ParserTable &table;
    int entry;
    int level = 1;
    const LayerState *lastSucceeded = nullptr;
    std::array<Layer, kMaxEntries> layers; // the layers decoded, in order
    int layerCount = 0;

    explicit Walk(ParserTable &t) : table(t), entry(t.FindRootParser()) {
        if (entry >= 0) t.entries_[static_cast<size_t>(entry)].layerOffset = 0;
    }

    bool Decoded(int candidate, int32_t offset) const {
        for (int i = 0; i < layerCount; ++i) {
            const Layer &layer = layers[static_cast<size_t>(i)];
            if (layer.entry == candidate && layer.offset == offset) return true;
        }
        return false;
    }

    // Moves to the next decoder after the current one's summary; returns the
    // level of the new entry (or 0 when the walk ends).
    int Advance(bool succeeded) {
        int start;
        if (succeeded) {
            lastSucceeded = &table.layerStates_[static_cast<size_t>(level - 1)];
            layers[static_cast<size_t>(layerCount++)] = {entry, table.entries_[static_cast<size_t>(entry)].layerOffset};
            start = 0;
        } else {
            start = entry + 1;
        }
        // When the first decoder itself rejects the frame there is no state
        // of this frame to go on with: the walk ends.
        entry = lastSucceeded != nullptr ? table.FindNextParser(start, *lastSucceeded) : -1;
        if (entry < 0) return 0;
        if (layerCount >= table.entryCount_ || Decoded(entry, lastSucceeded->nextOffset)) {
            table.ReportLoop(entry);
            entry = -1;
            return 0;
        }
        ParserEntry &e = table.entries_[static_cast<size_t>(entry)];
        e.layerOffset = lastSucceeded->nextOffset;
        return e.level;
    }
};

void ParserTable::SetStatusSink(StatusSink *status) {
    std::lock_guard<std::mutex> guard(lock_);
    status_ = status;
}

// Names a decoder whose chain was cut, once for the life of the table: a
// looping plug-in meets every frame of its protocol.
void ParserTable::ReportLoop(int index) {
    bool &reported = loopReported_[static_cast<size_t>(index)];
    if (reported) return;
    reported = true;
    char text[QMX_NAME_SIZE + 64];
    std::snprintf(text, sizeof text, "Decoder %s makes no progress; its frames end there",
                  entries_[static_cast<size_t>(index)].name);
    Report(status_, text);
}

void ParserTable::DecodeFrame(RowSink &view, const ViewSwitches &switches, uint32_t sequence,
                              uint32_t timestamp, const uint8_t *frame, int32_t frameLength, int32_t rowKey) {
    std::lock_guard<std::mutex> guard(lock_);
    Walk walk(*this);
    RowHandle parent = kNoRow;
    RowHandle last = kNoRow;
    while (walk.entry >= 0) {
        SummaryResult result;
        bool succeeded = Summarise(walk.entry, frame, frameLength, result);
        bool shown = succeeded &&
                     (contentFilter_ == nullptr || !contentFilter_->Rejects(*this, walk.entry, frame, frameLength)) &&
                     switches.levelShown[static_cast<size_t>(walk.level - 1)];
        if (shown) {
            char rowText[QMX_TEXT_SIZE];
            const char *text = result.summary;
            int32_t itemData;
            if (parent == kNoRow) {
                if (FormatFrameRow(rowText, sequence, timestamp, result.summary)) text = rowText;
                itemData = rowKey;
            } else {
                itemData = PackItemData(result.offset, result.headerLength);
            }
            view.LayerShown(entries_[static_cast<size_t>(walk.entry)].name, walk.level, result.offset,
                            result.headerLength, result.summary);
            RowHandle row = view.InsertRow(parent, text, walk.level, itemData);
            last = row;
            if (switches.showDetails && row != kNoRow) {
                // The rows take the lines straight from the pool.
                int32_t lines = FillDetailPool(walk.entry, frame, frameLength, kDetailSlots);
                for (int32_t i = 0; i < lines; ++i) {
                    const DetailLine &line = *detailPool_[static_cast<size_t>(i)];
                    view.InsertRow(row, line.text, 0, PackItemData(line.offset, line.length));
                }
            }
        }
        int level = walk.level;
        int nextLevel = walk.Advance(succeeded);
        if (nextLevel == 0) break;
        // A higher layer nests under the last row inserted, shown or not.
        if (nextLevel > level) parent = last;
        walk.level = nextLevel;
    }
}

int ParserTable::FirstShownLayer(const ViewSwitches &switches, const uint8_t *frame, int32_t frameLength,
                                 int32_t *offset, int32_t *length) {
    std::lock_guard<std::mutex> guard(lock_);
    Walk walk(*this);
    while (walk.entry >= 0) {
        int32_t layerOffset = 0;
        int32_t headerLength = 0;
        bool succeeded = RunSummary(walk.entry, frame, frameLength, nullptr, &layerOffset, &headerLength) == 1;
        if (succeeded &&
            (contentFilter_ == nullptr || !contentFilter_->Rejects(*this, walk.entry, frame, frameLength)) &&
            switches.levelShown[static_cast<size_t>(walk.level - 1)]) {
            if (offset != nullptr) *offset = layerOffset;
            if (length != nullptr) *length = headerLength;
            return 1;
        }
        int nextLevel = walk.Advance(succeeded);
        if (nextLevel == 0) break;
        walk.level = nextLevel;
    }
    return 0;
}

} // namespace qmx
