// row_store.h - the rows behind the packet view's tree: every frame is one
// top-level row with its layers and detail lines beneath it.
//
// Two sides share the store:
// - the writer, the thread that decodes frames (pktlink's reader thread
//   while capturing to screen, the page thread while a file page is read),
//   calls InsertRow through the RowSink interface; Clear, SetRowLimit and
//   SetExpandAll are writer-side too (see PacketView for how the GUI's
//   Clear is kept off a frame being decoded);
// - the GUI thread shows the published rows. Inserted rows stay pending
//   until the GUI thread calls Apply, which publishes everything pending
//   and announces it to a listener (the tree's item model) in a few large
//   notices: top-level rows removed from the front, runs of rows appended,
//   or a reset after Clear. Between two Apply calls the published rows do
//   not change, so the model always agrees with what it announced.
// When rows become pending the store calls TreePanePort::RowsPending once;
// the window answers with Apply on its GUI thread.
//
// Row handles are never reused. A row can only be added beneath a row of
// the newest frame (the rows of the last top-level row): the decode chain
// only does that, and it keeps each frame's rows together, so that dropping
// the oldest frame drops a contiguous run. InsertRow under a parent that is
// gone or older returns kNoRow.
//
// Every member takes the store's lock for a short, bounded time; no member
// allocates per row once the store has warmed up (rows live in recycled
// chunks, each with one block that holds its rows' texts back to back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "parser_table.h"

namespace qmx {

class TreePanePort;

// The store's lock: held for a few dozen instructions at a time, taken once
// per row by the decoding thread, so a word that is spun on (yielding
// when another thread holds it) costs less than a mutex's calls.
class RowLock {
public:
    void lock() {
        while (held_.exchange(true, std::memory_order_acquire))
            while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

inline constexpr size_t kRowTextSize = 256;

// Told by Apply, on the GUI thread, of changes to the published rows.
// Each Begin is followed by its End; between them the store still shows the
// old rows, after End the new ones (a QAbstractItemModel's begin/end calls).
// The listener may call the GUI-side readers of the store from inside.
class RowStoreListener {
public:
    virtual ~RowStoreListener() = default;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    // Top-level rows first to last (0-based rows) go, with all beneath them.
    virtual void BeginRemoveRoots(uint32_t first, uint32_t last) = 0;
    virtual void EndRemoveRoots() = 0;
    // Rows first to last beneath parent (kNoRow: top level) come, each with
    // all rows beneath it.
    virtual void BeginInsertRows(RowHandle parent, uint32_t first, uint32_t last) = 0;
    virtual void EndInsertRows() = 0;
    // A published row that must be shown expanded (expandAll).
    virtual void ExpandRow(RowHandle row) = 0;
};

// A published row as the GUI reads it.
struct RowInfo {
    RowHandle handle = kNoRow;
    RowHandle parent = kNoRow;
    int32_t itemData = 0;
    int32_t image = 0;
    uint32_t depth = 0;     // 0 for a top-level row
    uint32_t children = 0;  // published rows beneath it, one level down
    uint32_t rowInParent = 0;
    bool expanded = false;
    std::string text;
};

class RowStore final : public RowSink {
public:
    explicit RowStore(TreePanePort *tree = nullptr);
    ~RowStore() override;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // ---- writer side ----

    // At the row limit (not 0) every insertion, of a top-level row or a
    // child, first drops the oldest frame with all its rows. Then the row
    // becomes the last child of parent (top level for kNoRow), its image
    // both image and selected image; a child expands its parent when
    // expandAll is on. Returns the row (also lastInserted) or kNoRow.
    RowHandle InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) override;
    // Deletes every row: rootCount 0, lastInserted none.
    void Clear();
    // Most top-level rows kept; 0 lifts the limit. Takes effect at the next
    // insertion (the rows there are kept).
    void SetRowLimit(uint32_t limit);
    void SetExpandAll(bool on);
    // The writer's view: top-level rows, counting those not yet published.
    uint32_t rootCount() const;
    RowHandle lastInserted() const;
    uint32_t rowLimit() const;

    // ---- GUI side ----

    // Publishes what is pending and tells the listener (may be null).
    // Returns true when anything changed.
    bool Apply(RowStoreListener *listener);

    // The published rows. A handle that is not (or no longer) published
    // gives kNoRow, 0 or false.
    uint32_t RootRows() const;
    RowHandle Root(uint32_t row) const;
    RowHandle Child(RowHandle parent, uint32_t row) const;
    uint32_t ChildCount(RowHandle parent) const; // kNoRow: RootRows()
    RowHandle Parent(RowHandle row) const;
    uint32_t RowInParent(RowHandle row) const;
    bool Info(RowHandle row, RowInfo *info) const;
    // The row's text into buffer (NUL-terminated, cut to size); its length.
    size_t CopyText(RowHandle row, char *buffer, size_t size) const;
    int32_t ItemData(RowHandle row) const;
    // The top-level row a row belongs to (itself for a top-level row).
    RowHandle TopLevelOf(RowHandle row) const;

    // Display order, for printing: the first published row, then the next
    // one in display order (every row, expanded or not); kNoRow at the end.
    // depth receives the row's depth (0 top level) when given.
    RowHandle FirstRow(uint32_t *depth = nullptr) const;
    RowHandle NextRow(RowHandle row, uint32_t *depth = nullptr) const;
    // The item data of the first top-level row, and of the top-level row of
    // the row inserted last; false when there is none.
    bool FirstRootKey(int32_t *key) const;
    bool LastRootKey(int32_t *key) const;

    // Rows held in memory, published or not (for tests and benchmarks).
    size_t rowsHeld() const;

private:
    struct Row;
    struct Chunk;
    Row *Find(RowHandle handle) const;      // a held row
    Row *FindPublished(RowHandle handle) const;
    Row *NewRow(RowHandle *handle);
    static RowHandle ParentOf(const Row &row, RowHandle self);
    static RowHandle FirstChildOf(const Row &row, RowHandle self);
    static RowHandle NextSiblingOf(const Row &row, RowHandle self);
    const char *TextOf(const Row &row, RowHandle self) const; // textLength bytes, no NUL
    void DropOldestFrame();
    void ReleaseRowsBelow(RowHandle firstKept);
    void DropHeldRoots(uint32_t count);
    uint32_t RootRow(const Row &row) const;
    void PublishRangeLocked(RowHandle end, std::vector<RowHandle> *grown, std::vector<RowHandle> *expand);

    mutable RowLock lock_;
    TreePanePort *tree_;

    // Rows by handle: chunk k of chunks_ holds handles from
    // (firstChunk_ + k) * kChunkRows on; rows below firstHeld_ are freed.
    std::deque<std::unique_ptr<Chunk>> chunks_;
    std::vector<std::unique_ptr<Chunk>> spareChunks_;
    uint64_t firstChunk_ = 0;
    RowHandle firstHeld_ = 1;
    RowHandle nextHandle_ = 1;

    // Top-level rows held, in order. The first droppedRoots_ are gone for
    // the writer but stay published until the next Apply.
    std::deque<RowHandle> roots_;
    uint64_t rootOrdinalBase_ = 0; // ordinal of roots_[0]
    uint32_t droppedRoots_ = 0;

    // Writer state.
    RowHandle newestRoot_ = kNoRow;  // children go only beneath its rows
    RowHandle lastInserted_ = kNoRow;
    uint32_t rowLimit_ = 0;
    bool expandAll_ = false;
    bool pendingNotified_ = false;
    bool cleared_ = false;           // a Clear waits for Apply

    // GUI state, changed only by Apply: rows below publishedEnd_ are
    // published, and the first publishedRoots_ of roots_.
    RowHandle publishedEnd_ = 1;
    uint32_t publishedRoots_ = 0;
};

} // namespace qmx
