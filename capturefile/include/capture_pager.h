// capture_pager.h - viewing a capture file page by page: the table of page
// starts with its next/previous rules, and the reader of one page.
//
// A page is up to rowsPerPage records read from its start offset; offset 0
// stands for the first record (after the header, when the file has one). The
// table grows with the pages read, so every page of any file is reachable;
// -1 marks a page that does not exist because the file ended before it. The
// next-page rule only reaches a page whose start the page before it has
// recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "capture_reader.h"

namespace qmx {

inline constexpr uint32_t kDefaultRowsPerPage = 500;

class CapturePager {
public:
    explicit CapturePager(uint32_t rowsPerPage = kDefaultRowsPerPage);

    // The page moves; false (and nothing changes) when the rule refuses.
    bool First();    // page 0, which always starts at 0
    bool Previous(); // refused on page 0
    bool Next();     // refused before a page not recorded yet or marked -1

    // Records where the page after the current one starts, once the current
    // page has been read: -1 when fewer than rowsPerPage records were read
    // (the file ended), else the position after the last record.
    void RecordPageEnd(uint32_t recordsRead, int64_t position);

    int currentPage() const { return currentPage_; }
    int64_t currentStart() const { return pageStarts_[static_cast<size_t>(currentPage_)]; }
    // -1 also for a page not recorded yet.
    int64_t pageStart(int page) const {
        return page >= 0 && static_cast<size_t>(page) < pageStarts_.size() ? pageStarts_[static_cast<size_t>(page)]
                                                                            : -1;
    }
    uint32_t rowsPerPage() const { return rowsPerPage_; }

private:
    std::vector<int64_t> pageStarts_{0}; // entry n: where page n starts
    int currentPage_ = 0;
    uint32_t rowsPerPage_;
};

// What reading one page found.
struct PageRead {
    uint32_t records = 0;   // frames handed out
    int64_t position = 0;   // where the next record would start
    ReadStatus ending = ReadStatus::End; // ReadStatus::Frame when the page was full
    int64_t endingOffset = 0; // CutShort, Error: the offset of the record that failed
};

using FrameVisitor = std::function<void(const CaptureFrame &)>;

// Reads up to rowsPerPage frames from start (0: the first record) and hands
// each to visit (which may be empty, to pass over a page).
PageRead ReadCapturePage(CaptureReader &reader, int64_t start, uint32_t rowsPerPage, const FrameVisitor &visit);

// Reads the pager's current page and records where the next one starts.
PageRead ReadCurrentPage(CaptureReader &reader, CapturePager &pager, const FrameVisitor &visit);

} // namespace qmx
