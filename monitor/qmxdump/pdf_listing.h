// pdf_listing.h - qmxdump --print-pdf: the chosen frames decoded into a row
// store as the monitor's tree holds them, then laid out as the monitor
// prints them and written as a PDF file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "capture_reader.h"
#include "decoded_rows.h"
#include "dump_options.h"
#include "row_store.h"

namespace qmx::dump {

class PdfListing {
public:
    explicit PdfListing(DecodedRows &decoder) : decoder_(decoder) {}

    // Decodes one frame into the listing's rows.
    void Add(const CaptureFrame &frame);
    // Lays out the frames of the range (--frames, else the first to the
    // last frame held) and writes the PDF. kExitOk, or kExitFile after a
    // message (also when no row lies in the range: no file is written).
    int Write(const DumpOptions &options, FILE *err);

private:
    DecodedRows &decoder_;
    RowStore rows_;
    std::vector<uint32_t> sequences_; // frame numbers by row key
};

} // namespace qmx::dump
