// pdf_listing.cpp - the printed listing of a capture file as a PDF file.
#include "pdf_listing.h"

#include "print_pdf.h"
#include "messages.h"

namespace qmx::dump {

void PdfListing::Add(const CaptureFrame &frame) {
    // A top-level row's key is the frame's place in the listing.
    const int32_t key = static_cast<int32_t>(sequences_.size());
    sequences_.push_back(frame.sequence);
    decoder_.DecodeInto(rows_, frame.sequence, frame.timestamp, frame.data, key);
}

int PdfListing::Write(const DumpOptions &options, FILE *err) {
    rows_.Apply(nullptr);
    const FrameNumberLookup frameNumber = [this](int32_t key, uint32_t *sequence) {
        if (key < 0 || static_cast<size_t>(key) >= sequences_.size()) return false;
        *sequence = sequences_[static_cast<size_t>(key)];
        return true;
    };
    PrintRange range;
    if (options.framesGiven) range = {options.firstFrame, options.lastFrame};
    else InitialPrintRange(rows_, frameNumber, &range);
    const PdfPageSetup setup;
    const PrintLayout layout = LayOutPrint(rows_, frameNumber, range, PdfPrintMetrics(setup));
    if (layout.placements.empty()) {
        Message(err, "qmxdump: no rows to print, so %s was not written\n", options.printPdf.c_str());
        return kExitFile;
    }
    std::string error;
    if (WritePrintPdf(options.printPdf, layout, setup, &error) != 1) {
        Message(err, "qmxdump: cannot write %s: %s\n", options.printPdf.c_str(), error.c_str());
        return kExitFile;
    }
    Message(err, "qmxdump: %u page(s) written to %s\n", layout.pages, options.printPdf.c_str());
    return kExitOk;
}

} // namespace qmx::dump
