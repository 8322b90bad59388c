// qmxdump_print_pdf_test.cpp - qmxdump --print-pdf over the bundled sample
// with the shipped decoders: the PDF's text holds exactly the rows that
// qmxdump prints for the same frames, indented, page after page; nothing
// to print and an unwritable file are failures; bad combinations are bad
// usage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "pdf_text.h"
#include "qmxdump_process.h"

namespace qmx::dump {
namespace {

using testing::DumpRegistry;
using testing::Outcome;
using testing::RunQmxdump;
using testing::Sample;
using testing::ShippedDecoders;

using qmx::testing::PdfLine;
using qmx::testing::Words;

class PrintPdfRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qmx::testing::HavePopplerTools()) GTEST_SKIP() << "poppler-utils is not installed";
    }
    DumpRegistry registry_{ShippedDecoders{}};
    std::string pdf_ = registry_.file("frames.pdf");
};

TEST_F(PrintPdfRun, FramesTenToTwentyHoldExactlyTheirRows) {
    const Outcome printed = RunQmxdump(registry_, {"--print-pdf", pdf_, "--frames", "10-20", Sample("demo.qmx")});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.err.find("page(s) written to"), std::string::npos) << printed.err;
    const Outcome rows = RunQmxdump(registry_, {"--frames", "10-20", Sample("demo.qmx")});
    ASSERT_EQ(rows.status, 0) << rows.err;

    std::vector<PdfLine> expected;
    std::stringstream text(rows.out);
    for (std::string line; std::getline(text, line);) expected.push_back({line.find_first_not_of(' '), Words(line)});
    std::vector<PdfLine> got;
    const auto pages = qmx::testing::PdfPages(pdf_);
    for (const auto &page : pages) got.insert(got.end(), page.begin(), page.end());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].words, expected[i].words) << i;
    // Every IP layer's first detail line stands right of the layer's row.
    int details = 0;
    for (size_t i = 1; i < got.size(); ++i) {
        if (got[i].words != "Version : 4") continue;
        ++details;
        EXPECT_EQ(got[i - 1].words.rfind("IP src:", 0), 0u) << got[i - 1].words;
        EXPECT_GT(got[i].indent, got[i - 1].indent) << got[i - 1].words;
    }
    EXPECT_EQ(details, 11);
    EXPECT_GT(pages.size(), 1u);
    EXPECT_EQ(got.front().words.rfind("10 ", 0), 0u) << got.front().words;
    const std::string info = qmx::testing::PdfInfo(pdf_);
    EXPECT_NE(info.find("QmxPrint"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages.size()) + "\n"), std::string::npos) << info;
}

TEST_F(PrintPdfRun, FailuresWriteNoFile) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {"no frame in the range", {"--print-pdf", pdf_, "--frames", "500-600", Sample("demo.qmx")}, 1,
         "no rows to print"},
        {"a directory that is not there", {"--print-pdf", registry_.file("none/x.pdf"), Sample("demo.qmx")}, 1,
         "No such file or directory"},
        {"a file that cannot be read", {"--print-pdf", pdf_, registry_.file("missing.qmx")}, 1, "missing.qmx"},
        {"with a conversion", {"--print-pdf", pdf_, "--write-qmx", registry_.file("x.qmx"), Sample("demo.qmx")}, 2,
         "does not go with"},
        {"with a live capture", {"--print-pdf", pdf_, "--live", "demo"}, 2, "does not go with"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunQmxdump(registry_, c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(pdf_));
    }
}

TEST_F(PrintPdfRun, WholeFileByDefaultWithTheContentFilter) {
    // Only TCP layers, each at the top level: one line per TCP frame.
    const Outcome printed = RunQmxdump(
        registry_, {"--print-pdf", pdf_, "--protocol", "TCP - Transmission Control Protocol", "--no-details",
                    Sample("demo.qmx")});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const Outcome rows = RunQmxdump(
        registry_, {"--protocol", "TCP - Transmission Control Protocol", "--no-details", Sample("demo.qmx")});
    std::vector<std::string> expected, got;
    std::stringstream text(rows.out);
    for (std::string line; std::getline(text, line);) expected.push_back(Words(line));
    for (const auto &page : qmx::testing::PdfPages(pdf_))
        for (const PdfLine &line : page) got.push_back(line.words);
    EXPECT_EQ(got, expected);
    EXPECT_GT(got.size(), 5u);
}

} // namespace
} // namespace qmx::dump
