// capture_pager.cpp - the page table's rules and the reader of one page.
#include "capture_pager.h"

namespace qmx {

CapturePager::CapturePager(uint32_t rowsPerPage) : rowsPerPage_(rowsPerPage) {
    // No page but the first exists until the page before it was read.
    pageStarts_.fill(-1);
    pageStarts_[0] = 0;
}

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
    if (currentPage_ == kPageCount - 1 || pageStarts_[static_cast<size_t>(currentPage_ + 1)] == -1) return false;
    ++currentPage_;
    return true;
}

void CapturePager::RecordPageEnd(uint32_t recordsRead, int64_t position) {
    if (currentPage_ == kPageCount - 1) return;
    pageStarts_[static_cast<size_t>(currentPage_ + 1)] = recordsRead < rowsPerPage_ ? -1 : position;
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
