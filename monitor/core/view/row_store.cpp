// row_store.cpp - RowStore: rows in recycled chunks with their texts in a block of the chunk,
// written by the decoding thread, published to the GUI thread in batches.
#include "row_store.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ui_ports.h"

namespace qmx {

namespace {

constexpr uint64_t kChunkRows = 256;
// Chunks kept for reuse; more are freed.
constexpr size_t kSpareChunks = 64;
// A new chunk's text block holds this much before it grows: about the rows'
// average text, so that a chunk of a page grows once at most.
constexpr size_t kChunkTextReserve = kChunkRows * 40;

} // namespace

// A row's links are distances within its frame, whose rows are one run of
// handles: the parent lies behind, children and siblings ahead; 0 is none.
// Its text lies in its chunk's text block.
struct RowStore::Row {
    uint64_t ordinal;           // top level: ordinal among all roots; else the row in its parent
    uint32_t parentBack;
    uint32_t firstChildAhead;
    uint32_t lastChildAhead;
    uint32_t nextSiblingAhead;
    int32_t itemData;
    uint32_t children;          // writer: rows beneath, one level down
    uint32_t publishedChildren; // GUI: of them, published
    uint32_t newChildren;       // Apply's scratch count
    uint32_t textOffset;        // in the chunk's text
    int16_t image;
    uint16_t textLength;
    uint16_t depth;
    bool expanded;              // writer: expandAll expanded it
};

struct RowStore::Chunk {
    std::array<Row, kChunkRows> rows;
    // The texts of the rows, back to back, each without its NUL. Kept with
    // its capacity when the chunk is recycled.
    std::vector<char> text;
};

namespace {

constexpr uint32_t Distance(RowHandle from, RowHandle to) { return static_cast<uint32_t>(to - from); }

} // namespace

RowHandle RowStore::ParentOf(const Row &row, RowHandle self) { return row.parentBack == 0 ? kNoRow : self - row.parentBack; }
RowHandle RowStore::FirstChildOf(const Row &row, RowHandle self) {
    return row.firstChildAhead == 0 ? kNoRow : self + row.firstChildAhead;
}
RowHandle RowStore::NextSiblingOf(const Row &row, RowHandle self) {
    return row.nextSiblingAhead == 0 ? kNoRow : self + row.nextSiblingAhead;
}

const char *RowStore::TextOf(const Row &row, RowHandle self) const {
    return chunks_[self / kChunkRows - firstChunk_]->text.data() + row.textOffset;
}

RowStore::RowStore(TreePanePort *tree) : tree_(tree) {}
RowStore::~RowStore() = default;

RowStore::Row *RowStore::Find(RowHandle handle) const {
    if (handle < firstHeld_ || handle >= nextHandle_) return nullptr;
    const uint64_t chunk = handle / kChunkRows - firstChunk_;
    return &chunks_[chunk]->rows[handle % kChunkRows];
}

RowStore::Row *RowStore::FindPublished(RowHandle handle) const {
    return handle < publishedEnd_ ? Find(handle) : nullptr;
}

RowStore::Row *RowStore::NewRow(RowHandle *handle) {
    const RowHandle h = nextHandle_;
    if (chunks_.empty()) firstChunk_ = h / kChunkRows;
    if (h / kChunkRows - firstChunk_ == chunks_.size()) {
        if (spareChunks_.empty()) {
            // Rows are written whole as they are made: not zeroed first.
            chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
            chunks_.back()->text.reserve(kChunkTextReserve);
        } else {
            chunks_.push_back(std::move(spareChunks_.back()));
            spareChunks_.pop_back();
            chunks_.back()->text.clear();
        }
    }
    ++nextHandle_;
    *handle = h;
    return &chunks_[h / kChunkRows - firstChunk_]->rows[h % kChunkRows];
}

void RowStore::ReleaseRowsBelow(RowHandle firstKept) {
    firstHeld_ = std::max(firstHeld_, firstKept);
    while (!chunks_.empty() && (firstChunk_ + 1) * kChunkRows <= firstHeld_) {
        if (spareChunks_.size() < kSpareChunks) spareChunks_.push_back(std::move(chunks_.front()));
        chunks_.pop_front();
        ++firstChunk_;
    }
}

// ---- writer side ----

void RowStore::DropOldestFrame() {
    // The oldest live frame: its rows run up to the next frame's top row.
    const RowHandle oldest = roots_[droppedRoots_];
    ++droppedRoots_;
    if (oldest == newestRoot_) newestRoot_ = kNoRow;
}

RowHandle RowStore::InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) {
    bool notify = false;
    RowHandle handle = kNoRow;
    {
        std::lock_guard<RowLock> guard(lock_);
        if (rowLimit_ != 0 && roots_.size() - droppedRoots_ >= rowLimit_) DropOldestFrame();
        Row *parentRow = nullptr;
        if (parent != kNoRow) {
            // Only rows of the newest frame take children: each frame's rows
            // stay one run, which the row limit drops whole.
            if (newestRoot_ == kNoRow || parent < newestRoot_ || parent >= nextHandle_) {
                lastInserted_ = kNoRow;
                return kNoRow;
            }
            parentRow = Find(parent);
        }
        Row *row = NewRow(&handle);
        row->parentBack = parent == kNoRow ? 0 : Distance(parent, handle);
        row->firstChildAhead = row->lastChildAhead = row->nextSiblingAhead = 0;
        row->itemData = itemData;
        row->image = static_cast<int16_t>(image);
        row->children = row->publishedChildren = row->newChildren = 0;
        row->expanded = false;
        const size_t length = text != nullptr ? strnlen(text, kRowTextSize - 1) : 0;
        std::vector<char> &texts = chunks_.back()->text;
        row->textOffset = static_cast<uint32_t>(texts.size());
        texts.insert(texts.end(), text, text + length);
        row->textLength = static_cast<uint16_t>(length);
        if (parentRow == nullptr) {
            row->depth = 0;
            row->ordinal = rootOrdinalBase_ + roots_.size();
            roots_.push_back(handle);
            newestRoot_ = handle;
        } else {
            row->depth = static_cast<uint16_t>(parentRow->depth + 1);
            row->ordinal = parentRow->children++;
            if (parentRow->lastChildAhead != 0)
                Find(parent + parentRow->lastChildAhead)->nextSiblingAhead =
                    Distance(parent + parentRow->lastChildAhead, handle);
            else
                parentRow->firstChildAhead = Distance(parent, handle);
            parentRow->lastChildAhead = Distance(parent, handle);
            if (expandAll_) parentRow->expanded = true;
        }
        lastInserted_ = handle;
        notify = !pendingNotified_;
        pendingNotified_ = true;
    }
    // Outside the lock: the window may answer with Apply at once.
    if (notify && tree_ != nullptr) tree_->RowsPending();
    return handle;
}

void RowStore::Clear() {
    bool notify = false;
    {
        std::lock_guard<RowLock> guard(lock_);
        droppedRoots_ = static_cast<uint32_t>(roots_.size());
        newestRoot_ = kNoRow;
        lastInserted_ = kNoRow;
        cleared_ = true;
        notify = !pendingNotified_;
        pendingNotified_ = true;
    }
    if (notify && tree_ != nullptr) tree_->RowsPending();
}

void RowStore::SetRowLimit(uint32_t limit) {
    std::lock_guard<RowLock> guard(lock_);
    rowLimit_ = limit;
}

void RowStore::SetExpandAll(bool on) {
    std::lock_guard<RowLock> guard(lock_);
    expandAll_ = on;
}

uint32_t RowStore::rootCount() const {
    std::lock_guard<RowLock> guard(lock_);
    return static_cast<uint32_t>(roots_.size() - droppedRoots_);
}

RowHandle RowStore::lastInserted() const {
    std::lock_guard<RowLock> guard(lock_);
    return lastInserted_;
}

uint32_t RowStore::rowLimit() const {
    std::lock_guard<RowLock> guard(lock_);
    return rowLimit_;
}

// ---- publishing ----

void RowStore::DropHeldRoots(uint32_t count) {
    // A frame's rows run from its top row up to the next frame's.
    const RowHandle firstKept = count < roots_.size() ? roots_[count] : nextHandle_;
    roots_.erase(roots_.begin(), roots_.begin() + count);
    rootOrdinalBase_ += count;
    droppedRoots_ -= count;
    ReleaseRowsBelow(firstKept);
    publishedEnd_ = std::max(publishedEnd_, firstHeld_);
}

// Publishes rows [publishedEnd_, end) as far as counts go: each new row's
// published children are its children below end; published rows that got
// new children are listed in grown (with the count in newChildren); rows
// that expandAll expanded are listed in expand.
void RowStore::PublishRangeLocked(RowHandle end, std::vector<RowHandle> *grown, std::vector<RowHandle> *expand) {
    const RowHandle from = std::max(publishedEnd_, firstHeld_);
    for (RowHandle h = from; h < end; ++h) Find(h)->publishedChildren = 0;
    for (RowHandle h = from; h < end; ++h) {
        Row *row = Find(h);
        if (row->expanded) expand->push_back(h);
        const RowHandle up = ParentOf(*row, h);
        if (up == kNoRow) continue;
        Row *parent = Find(up);
        if (parent == nullptr) continue;
        if (up >= from) {
            ++parent->publishedChildren;
        } else if (parent->newChildren++ == 0) {
            grown->push_back(up);
            if (parent->expanded) expand->push_back(up);
        }
    }
}

bool RowStore::Apply(RowStoreListener *listener) {
    bool reset;
    uint32_t remove;
    uint32_t removeShown;
    {
        std::lock_guard<RowLock> guard(lock_);
        pendingNotified_ = false;
        reset = cleared_;
        if (!reset && publishedEnd_ == nextHandle_ && droppedRoots_ == 0) return false;
        remove = droppedRoots_;
        removeShown = std::min(remove, publishedRoots_);
    }
    std::vector<RowHandle> grown;
    std::vector<RowHandle> expand;
    if (reset) {
        if (listener != nullptr) listener->BeginReset();
        {
            std::lock_guard<RowLock> guard(lock_);
            // Every row held now came after the Clear: all of it is shown.
            DropHeldRoots(droppedRoots_);
            PublishRangeLocked(nextHandle_, &grown, &expand);
            publishedEnd_ = nextHandle_;
            publishedRoots_ = static_cast<uint32_t>(roots_.size());
            cleared_ = false;
        }
        if (listener != nullptr) listener->EndReset();
    } else {
        if (removeShown > 0 && listener != nullptr) listener->BeginRemoveRoots(0, removeShown - 1);
        {
            std::lock_guard<RowLock> guard(lock_);
            DropHeldRoots(remove);
            publishedRoots_ -= removeShown;
        }
        if (removeShown > 0 && listener != nullptr) listener->EndRemoveRoots();

        RowHandle end;
        uint32_t rootsFrom;
        uint32_t rootsTo;
        {
            std::lock_guard<RowLock> guard(lock_);
            end = nextHandle_;
            PublishRangeLocked(end, &grown, &expand);
            rootsFrom = publishedRoots_;
            rootsTo = static_cast<uint32_t>(roots_.size());
        }
        // The new rows are reachable only through the notices that follow.
        if (rootsTo > rootsFrom && listener != nullptr) listener->BeginInsertRows(kNoRow, rootsFrom, rootsTo - 1);
        {
            std::lock_guard<RowLock> guard(lock_);
            publishedRoots_ = rootsTo;
            publishedEnd_ = end;
        }
        if (rootsTo > rootsFrom && listener != nullptr) listener->EndInsertRows();
        for (RowHandle parent : grown) {
            uint32_t first;
            uint32_t count;
            {
                std::lock_guard<RowLock> guard(lock_);
                const Row *row = Find(parent);
                first = row->publishedChildren;
                count = row->newChildren;
            }
            if (listener != nullptr) listener->BeginInsertRows(parent, first, first + count - 1);
            {
                std::lock_guard<RowLock> guard(lock_);
                Row *row = Find(parent);
                row->publishedChildren += count;
                row->newChildren = 0;
            }
            if (listener != nullptr) listener->EndInsertRows();
        }
    }
    if (listener != nullptr)
        for (RowHandle row : expand) listener->ExpandRow(row);
    return true;
}

// ---- GUI side readers ----

uint32_t RowStore::RootRows() const {
    std::lock_guard<RowLock> guard(lock_);
    return publishedRoots_;
}

RowHandle RowStore::Root(uint32_t row) const {
    std::lock_guard<RowLock> guard(lock_);
    return row < publishedRoots_ ? roots_[row] : kNoRow;
}

RowHandle RowStore::Child(RowHandle parent, uint32_t row) const {
    if (parent == kNoRow) return Root(row);
    std::lock_guard<RowLock> guard(lock_);
    const Row *p = FindPublished(parent);
    if (p == nullptr || row >= p->publishedChildren) return kNoRow;
    RowHandle h = FirstChildOf(*p, parent);
    for (uint32_t i = 0; i < row; ++i) h = NextSiblingOf(*Find(h), h);
    return h;
}

uint32_t RowStore::ChildCount(RowHandle parent) const {
    std::lock_guard<RowLock> guard(lock_);
    if (parent == kNoRow) return publishedRoots_;
    const Row *p = FindPublished(parent);
    return p != nullptr ? p->publishedChildren : 0;
}

RowHandle RowStore::Parent(RowHandle row) const {
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = FindPublished(row);
    return r != nullptr ? ParentOf(*r, row) : kNoRow;
}

uint32_t RowStore::RootRow(const Row &row) const { return static_cast<uint32_t>(row.ordinal - rootOrdinalBase_); }

uint32_t RowStore::RowInParent(RowHandle row) const {
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = FindPublished(row);
    if (r == nullptr) return 0;
    return r->parentBack == 0 ? RootRow(*r) : static_cast<uint32_t>(r->ordinal);
}

bool RowStore::Info(RowHandle row, RowInfo *info) const {
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = FindPublished(row);
    if (r == nullptr) return false;
    info->handle = row;
    info->parent = ParentOf(*r, row);
    info->itemData = r->itemData;
    info->image = r->image;
    info->depth = r->depth;
    info->children = r->publishedChildren;
    info->rowInParent = r->parentBack == 0 ? RootRow(*r) : static_cast<uint32_t>(r->ordinal);
    info->expanded = r->expanded;
    info->text.assign(TextOf(*r, row), r->textLength);
    return true;
}

size_t RowStore::CopyText(RowHandle row, char *buffer, size_t size) const {
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = FindPublished(row);
    const size_t n = r == nullptr || size == 0 ? 0 : std::min<size_t>(r->textLength, size - 1);
    if (size > 0) {
        if (n > 0) std::memcpy(buffer, TextOf(*r, row), n);
        buffer[n] = '\0';
    }
    return n;
}

int32_t RowStore::ItemData(RowHandle row) const {
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = FindPublished(row);
    return r != nullptr ? r->itemData : 0;
}

RowHandle RowStore::TopLevelOf(RowHandle row) const {
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = Find(row);
    while (r != nullptr && r->parentBack != 0) {
        row -= r->parentBack;
        r = Find(row);
    }
    return r != nullptr ? row : kNoRow;
}

RowHandle RowStore::FirstRow(uint32_t *depth) const {
    std::lock_guard<RowLock> guard(lock_);
    if (depth != nullptr) *depth = 0;
    return publishedRoots_ > 0 ? roots_[0] : kNoRow;
}

RowHandle RowStore::NextRow(RowHandle row, uint32_t *depth) const {
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = FindPublished(row);
    if (r == nullptr) return kNoRow;
    if (r->publishedChildren > 0) {
        if (depth != nullptr) *depth = r->depth + 1u;
        return FirstChildOf(*r, row);
    }
    // No child: the next sibling of the row or of its nearest ancestor.
    while (r->parentBack != 0) {
        const RowHandle up = row - r->parentBack;
        const Row *parent = Find(up);
        if (r->ordinal + 1 < parent->publishedChildren) {
            if (depth != nullptr) *depth = r->depth;
            return NextSiblingOf(*r, row);
        }
        r = parent;
        row = up;
    }
    const uint32_t next = RootRow(*r) + 1;
    if (depth != nullptr) *depth = 0;
    return next < publishedRoots_ ? roots_[next] : kNoRow;
}

bool RowStore::FirstRootKey(int32_t *key) const {
    std::lock_guard<RowLock> guard(lock_);
    if (publishedRoots_ == 0) return false;
    *key = Find(roots_[0])->itemData;
    return true;
}

bool RowStore::LastRootKey(int32_t *key) const {
    RowHandle last;
    {
        std::lock_guard<RowLock> guard(lock_);
        last = lastInserted_;
    }
    const RowHandle top = TopLevelOf(last);
    std::lock_guard<RowLock> guard(lock_);
    const Row *r = Find(top);
    if (r == nullptr) return false;
    *key = r->itemData;
    return true;
}

size_t RowStore::rowsHeld() const {
    std::lock_guard<RowLock> guard(lock_);
    return nextHandle_ - firstHeld_;
}

} // namespace qmx
