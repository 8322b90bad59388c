// pdf_text.h - test support: a PDF file read back with the poppler tools,
// page by page and line by line, as a reader of the printout sees it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qmx::testing {

struct PdfLine {
    size_t indent = 0; // blanks before the first word
    std::string words; // the words, one blank between them
};

// True when pdftotext, pdfinfo and pdftoppm can be run.
bool HavePopplerTools();
// What a shell command writes on standard output.
std::string CommandOutput(const std::string &command);
// A text's words with one blank between them: pdftotext keeps runs of
// blanks inside a line only where they line up with the lines around.
std::string Words(std::string_view text);
// pdftotext -layout of the file: its pages, each without blank lines.
std::vector<std::vector<PdfLine>> PdfPages(const std::string &path);
// pdfinfo of the file.
std::string PdfInfo(const std::string &path);
// Renders page 1 to PNG_BASE.png at 60 dpi; true when it was written.
bool RenderFirstPage(const std::string &path, const std::string &pngBase);

} // namespace qmx::testing
