// text_output_test.cpp - the tree printer's lines: indentation by depth and
// control characters kept out of the output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "text_output.h"

namespace qmx::dump {
namespace {

class TextOutputTest : public ::testing::Test {
protected:
    TextOutputTest() {
        char pattern[] = "/tmp/qmxdump-text-XXXXXX";
        fd_ = mkstemp(pattern);
        path_ = pattern;
    }
    ~TextOutputTest() override {
        close(fd_);
        unlink(path_.c_str());
    }
    std::string Written() {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int fd_;
    std::string path_;
};

TEST_F(TextOutputTest, RowsAreIndentedTwoSpacesPerDepth) {
    {
        TextOutput out(fd_, 16); // small, so that rows fill it and one exceeds it
        TreePrinter printer(out);
        RowHandle top = printer.InsertRow(kNoRow, "       1  00:00:00.000  top", 1, 0);
        RowHandle layer = printer.InsertRow(top, "layer", 3, 0);
        printer.InsertRow(layer, "detail", 0, 0);
        printer.InsertRow(top, "beside", 3, 0);
        printer.InsertRow(kNoRow, "next frame, longer than the buffer", 1, 0);
        EXPECT_EQ(printer.rows(), 5u);
        EXPECT_TRUE(out.Flush());
    }
    EXPECT_EQ(Written(), "       1  00:00:00.000  top\n  layer\n    detail\n  beside\nnext frame, longer than the buffer\n");
}

TEST_F(TextOutputTest, ControlCharactersBecomeDots) {
    {
        TextOutput out(fd_);
        TreePrinter printer(out);
        printer.InsertRow(kNoRow, "GET /\r\n\x1b[2Jx\tz\x7f\xe9", 1, 0);
    }
    EXPECT_EQ(Written(), "GET /...[2Jx.z.\xe9\n");
}

// C1 controls and, in UTF-8 locales, their encodings and the bidirectional
// overrides reach no terminal either: each becomes one '.', in the fast
// path and in a line too deep for it.
TEST_F(TextOutputTest, C1ControlsAndOverridesBecomeDots) {
    const std::string row = "FTP  220 \x9b" "2J \xc2\x9b" "31m caf\xc3\xa9 \xe2\x80\xae" "txt.exe \xe2\x81\xa6x";
    struct Case {
        bool utf8;
        std::string shown;
    } cases[] = {
        {true, "FTP  220 .2J .31m caf\xc3\xa9 .txt.exe .x"},
        {false, "FTP  220 .2J \xc2.31m caf\xc3\xa9 \xe2.\xaetxt.exe \xe2.\xa6x"},
    };
    for (const Case &c : cases) {
        {
            TextOutput out(fd_, 64 * 1024, c.utf8);
            out.AppendLine(2, row);
            out.AppendLine(40, row); // deeper than the fast path takes
            out.AppendLine(0, "after");
        }
        EXPECT_EQ(Written(), "  " + c.shown + "\n" + std::string(40, ' ') + c.shown + "\nafter\n")
            << (c.utf8 ? "UTF-8" : "single-byte");
        ASSERT_EQ(ftruncate(fd_, 0), 0);
        ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
    }
}

TEST_F(TextOutputTest, EveryLengthIndentAndPlaceOfAControlCharacter) {
    // Rows are filtered in blocks of 16 bytes inside the buffer: lines of
    // every length around the block size, with a control character at every
    // place, through a buffer that they fill unevenly and one they exceed.
    for (size_t bufferSize : {size_t{40}, size_t{64 * 1024}}) {
        std::string expected;
        {
            TextOutput out(fd_, bufferSize);
            TreePrinter printer(out);
            printer.InsertRow(kNoRow, nullptr, 1, 0); // a row without text is an empty line
            expected += "\n";
            for (size_t length = 0; length <= 50; ++length) {
                for (size_t place = 0; place <= length; ++place) {
                    std::string text(length, 'a');
                    std::string shown = text;
                    if (place < length) {
                        text[place] = '\x01';
                        shown[place] = '.';
                    }
                    size_t indent = 2 * (place % 10); // up to 18 blanks
                    out.AppendLine(indent, text);
                    expected += std::string(indent, ' ') + shown + "\n";
                }
            }
            EXPECT_TRUE(out.Flush());
        }
        EXPECT_EQ(Written(), expected) << "buffer of " << bufferSize;
        ASSERT_EQ(ftruncate(fd_, 0), 0);
        ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
    }
}

TEST(TextOutput, ReportsAFailedWrite) {
    TextOutput out(-1);
    out.AppendLine(0, "text");
    EXPECT_FALSE(out.Flush());
    EXPECT_TRUE(out.failed());
    EXPECT_NE(out.error(), 0);
}

} // namespace
} // namespace qmx::dump
