// capture_pager.cpp - the page table's rules and the reader of one page.
#include "capture_pager.h"

#include <climits>

namespace qmx {

// No page but the first exists until the page before it was read.
CapturePager::CapturePager(uint32_t rowsPerPage) : rowsPerPage_(rowsPerPage) {}

bool CapturePager::First() {
    pageStarts_[0] = 0;
    currentPage_ = 0;
    return true;
}

bool CapturePager::Previous() {
    if (currentPage_ == 0) return false;
    --currentPage_;
    return true;
}

bool CapturePager::Next() {
    if (pageStart(currentPage_ + 1) == -1) return false;
    ++currentPage_;
    return true;
}

void CapturePager::RecordPageEnd(uint32_t recordsRead, int64_t position) {
    // The page number stays an int: a page of at least one record in every
    // page before it cannot reach that in a file.
    if (currentPage_ == INT_MAX) return;
    const size_t next = static_cast<size_t>(currentPage_) + 1;
    if (pageStarts_.size() <= next) pageStarts_.resize(next + 1, -1);
    pageStarts_[next] = recordsRead < rowsPerPage_ ? -1 : position;
}

PageRead ReadCapturePage(CaptureReader &reader, int64_t start, uint32_t rowsPerPage, const FrameVisitor &visit) {
    PageRead page;
    if (reader.Seek(start) == 0) {
        page.ending = ReadStatus::Error;
        page.endingOffset = start;
        page.position = reader.position();
        return page;
    }
    CaptureFrame frame;
    while (page.records < rowsPerPage) {
        int64_t at = reader.position();
        ReadStatus status = reader.Next(&frame);
        if (status != ReadStatus::Frame) {
            page.ending = status;
            page.endingOffset = at;
            page.position = at;
            return page;
        }
        if (visit) visit(frame);
        ++page.records;
    }
    page.ending = ReadStatus::Frame;
    page.position = reader.position();
    return page;
}

PageRead ReadCurrentPage(CaptureReader &reader, CapturePager &pager, const FrameVisitor &visit) {
    PageRead page = ReadCapturePage(reader, pager.currentStart(), pager.rowsPerPage(), visit);
    pager.RecordPageEnd(page.records, page.position);
    return page;
}

} // namespace qmx
