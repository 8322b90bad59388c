// print_pdf.h - a small PDF writer for the printed packet listing, for
// machines without a display or a printer: the placements of a PrintLayout
// on A4 pages in printer units of 1/300 inch, in the standard monospace PDF
// font Courier.
#pragma once

#include <cstdint>
#include <string>

#include "print_layout.h"

namespace qmx {

// The page and font of the PDF output, in printer units (1/300 inch).
struct PdfPageSetup {
    int32_t pageWidth = 2480;   // A4, 210 mm
    int32_t pageHeight = 3508;  // A4, 297 mm
    int32_t unitsPerInch = 300;
    int32_t fontSize = 42;      // em size of a cell 48 units high
    int32_t ascent = 35;        // from the line's top to its baseline
    // The line advance of that font: 48 units of cell and 6 of internal
    // leading, no external leading, and 4.
    int32_t lineAdvance = PrintLineAdvance(kPrintFontHeight, 6, 0);
};

// The metrics LayOutPrint needs for these pages.
PrintMetrics PdfPrintMetrics(const PdfPageSetup &setup);

// The whole PDF document named title; one page per layout page.
std::string PrintPdfDocument(const PrintLayout &layout, const PdfPageSetup &setup, const char *title);

// Writes the document to path ("-" is standard output) as
// zephrane/output_file.h writes an output: an old file stays until the new
// one is whole. 1 written, 0 failed with the reason in *error.
int WritePrintPdf(const std::string &path, const PrintLayout &layout, const PdfPageSetup &setup, std::string *error);

} // namespace qmx
