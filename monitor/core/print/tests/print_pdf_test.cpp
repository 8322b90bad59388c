// print_pdf_test.cpp - the PDF output of a printed listing, read back with
// the poppler tools: its text page by page with the indents, its document
// name, a page rendered to a picture, and a file that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "pdf_text.h"
#include "print_pdf.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// Frames 1 to 60 of three rows each, depths 0 to 2.
PrintLayout Listing(const PdfPageSetup &setup, PrintRange range) {
    static RowStore rows;
    static bool built = false;
    if (!built) {
        for (int n = 1; n <= 60; ++n) {
            const std::string s = std::to_string(n);
            RowHandle top = rows.InsertRow(kNoRow, (s + " 00:00:01.000 ETHERNET  frame " + s).c_str(), 1, n);
            RowHandle layer = rows.InsertRow(top, ("IP  layer of " + s + " (a) \\ x").c_str(), 2, PackItemData(0, 1));
            rows.InsertRow(layer, ("Detail of " + s).c_str(), 0, PackItemData(0, 1));
        }
        rows.Apply(nullptr);
        built = true;
    }
    return LayOutPrint(rows, [](int32_t key, uint32_t *sequence) { *sequence = static_cast<uint32_t>(key); return true; },
                       range, PdfPrintMetrics(setup));
}

class PrintPdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::HavePopplerTools()) GTEST_SKIP() << "poppler-utils is not installed";
        dir_ = fs::temp_directory_path() / ("print_pdf_test." + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(PrintPdf, TextReadsBackPageAfterPageIndented) {
    PdfPageSetup setup;
    const PrintLayout layout = Listing(setup, {10, 40});
    ASSERT_EQ(layout.placements.size(), 93u);
    // 59 lines fit an A4 page at 58 units: y = 88 + 58k below 3508.
    ASSERT_EQ(layout.pages, 2u);
    const std::string pdf = (dir_ / "listing.pdf").string();
    std::string error;
    ASSERT_EQ(WritePrintPdf(pdf, layout, setup, &error), 1) << error;

    const auto pages = testing::PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    std::vector<std::string> lines;
    std::vector<size_t> indents;
    for (const auto &page : pages)
        for (const testing::PdfLine &line : page) {
            lines.push_back(line.words);
            indents.push_back(line.indent);
        }
    const size_t onFirstPage = pages[0].size();
    EXPECT_EQ(onFirstPage, 59u);
    ASSERT_EQ(lines.size(), layout.placements.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The rows in order, the special characters back as they were.
        EXPECT_EQ(lines[i], testing::Words(layout.placements[i].text));
    }
    EXPECT_EQ(lines.front(), "10 00:00:01.000 ETHERNET frame 10");
    EXPECT_EQ(lines.back(), "Detail of 40");
    // Each level stands further right than the one above it.
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        EXPECT_LT(indents[i], indents[i + 1]);
        EXPECT_LT(indents[i + 1], indents[i + 2]);
    }

    const std::string info = testing::PdfInfo(pdf);
    EXPECT_NE(info.find("Title:           QmxPrint"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("595.2 x 841.92 pts (A4)"), std::string::npos) << info;
}

TEST_F(PrintPdf, PageRendersToAPicture) {
    PdfPageSetup setup;
    const PrintLayout layout = Listing(setup, {1, 60});
    const std::string pdf = (dir_ / "listing.pdf").string();
    std::string error;
    ASSERT_EQ(WritePrintPdf(pdf, layout, setup, &error), 1) << error;
    // The picture is kept beside the build for a person to look at.
    const char *build = std::getenv("ZEPHRANE_BUILD_DIR");
    const fs::path shots = fs::path(build != nullptr ? build : dir_.string()) / "screenshots";
    fs::create_directories(shots);
    const std::string base = (shots / "print-pdf-page1").string();
    ASSERT_TRUE(testing::RenderFirstPage(pdf, base));
    EXPECT_GT(fs::file_size(base + ".png"), 2000u);
}

TEST_F(PrintPdf, EmptyLayoutIsAValidDocumentWithoutPages) {
    const std::string document = PrintPdfDocument({}, PdfPageSetup{}, kPrintDocumentName);
    EXPECT_NE(document.find("/Count 0"), std::string::npos);
    EXPECT_EQ(document.rfind("%%EOF\n"), document.size() - 6);
}

TEST_F(PrintPdf, UnwritableFileIsReported) {
    std::string error;
    const std::string path = (dir_ / "missing" / "listing.pdf").string();
    EXPECT_EQ(WritePrintPdf(path, {}, PdfPageSetup{}, &error), 0);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace qmx
