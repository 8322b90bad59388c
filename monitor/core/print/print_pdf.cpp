// print_pdf.cpp - the PDF document of a printed packet listing: catalog,
// page tree, one Courier font, one content stream per page, cross
// reference table.
#include "print_pdf.h"

#include "capture_file.h"
#include "zephrane/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace qmx {

namespace {

// Objects: 1 catalog, 2 page tree, 3 font, 4 document information, then a
// page and its content stream for every page.
constexpr int kFirstPageObject = 5;

void Append(std::string &out, const char *format, auto... values) {
    char text[256];
    const int n = std::snprintf(text, sizeof text, format, values...);
    if (n > 0) out.append(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1)));
}

// A PDF literal string: the row's bytes, with parentheses, backslash and
// every byte outside printable ASCII escaped in octal.
void AppendLiteral(std::string &out, std::string_view text) {
    out += '(';
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            Append(out, "\\%03o", static_cast<unsigned>(c));
        } else {
            out += static_cast<char>(c);
        }
    }
    out += ')';
}

// Printer units to points.
double Points(const PdfPageSetup &setup, int32_t units) { return units * 72.0 / setup.unitsPerInch; }

std::string PageContent(const PrintLayout &layout, size_t *next, uint32_t page, const PdfPageSetup &setup) {
    std::string content;
    Append(content, "BT\n/F1 %.2f Tf\n", Points(setup, setup.fontSize));
    for (; *next < layout.placements.size() && layout.placements[*next].page == page; ++*next) {
        const PrintPlacement &placed = layout.placements[*next];
        // PDF pages grow upwards from the bottom; the text's baseline lies
        // ascent units below the line's top.
        Append(content, "1 0 0 1 %.2f %.2f Tm ", Points(setup, placed.x),
               Points(setup, setup.pageHeight - placed.y - setup.ascent));
        AppendLiteral(content, placed.text);
        content += " Tj\n";
    }
    content += "ET\n";
    return content;
}

} // namespace

PrintMetrics PdfPrintMetrics(const PdfPageSetup &setup) {
    PrintMetrics metrics;
    metrics.lineAdvance = setup.lineAdvance;
    metrics.pageHeight = setup.pageHeight;
    return metrics;
}

std::string PrintPdfDocument(const PrintLayout &layout, const PdfPageSetup &setup, const char *title) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    auto begin = [&](int object) {
        offsets.resize(static_cast<size_t>(object), 0);
        offsets[static_cast<size_t>(object) - 1] = out.size();
        Append(out, "%d 0 obj\n", object);
    };
    const uint32_t pages = layout.pages;
    begin(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(2);
    out += "<< /Type /Pages /Kids [";
    for (uint32_t p = 0; p < pages; ++p) Append(out, " %u 0 R", kFirstPageObject + 2 * p);
    Append(out, " ] /Count %u >>\nendobj\n", pages);
    begin(3);
    out += "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>\nendobj\n";
    begin(4);
    out += "<< /Title ";
    AppendLiteral(out, title);
    out += " >>\nendobj\n";
    size_t next = 0;
    for (uint32_t p = 0; p < pages; ++p) {
        const int pageObject = kFirstPageObject + 2 * static_cast<int>(p);
        begin(pageObject);
        Append(out, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] ", Points(setup, setup.pageWidth),
               Points(setup, setup.pageHeight));
        Append(out, "/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>\nendobj\n", pageObject + 1);
        const std::string content = PageContent(layout, &next, p + 1, setup);
        begin(pageObject + 1);
        Append(out, "<< /Length %zu >>\nstream\n", content.size());
        out += content;
        out += "endstream\nendobj\n";
    }
    const size_t xref = out.size();
    Append(out, "xref\n0 %zu\n0000000000 65535 f \n", offsets.size() + 1);
    for (size_t offset : offsets) Append(out, "%010zu 00000 n \n", offset);
    Append(out, "trailer\n<< /Size %zu /Root 1 0 R /Info 4 0 R >>\nstartxref\n%zu\n%%%%EOF\n", offsets.size() + 1,
           xref);
    return out;
}

int WritePrintPdf(const std::string &path, const PrintLayout &layout, const PdfPageSetup &setup, std::string *error) {
    const std::string document = PrintPdfDocument(layout, setup, kPrintDocumentName);
    zephrane::OutputFile output;
    const int fd = output.Open(path);
    if (fd < 0) {
        *error = std::strerror(errno);
        return 0;
    }
    const bool written = WriteFully(fd, document.data(), document.size());
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (written && closed && output.Commit()) return 1;
    *error = std::strerror(!written ? writeError : !closed ? closeError : errno);
    return 0; // the output's destructor drops the unfinished file
}

} // namespace qmx
