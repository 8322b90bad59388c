// terminal_pane_test.cpp - the pane as the command-line forms print it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output_pane.h"
#include "terminal_pane.h"

namespace pingwerk::cli {
namespace {

// What was written to a memory stream.
class Captured {
  public:
    Captured() : file_(open_memstream(&buffer_, &size_)) {}
    ~Captured() {
        std::fclose(file_);
        std::free(buffer_);
    }
    FILE *file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

  private:
    char *buffer_ = nullptr;
    size_t size_ = 0;
    FILE *file_;
};

TEST(TerminalPane, WritesEachLineOnceItIsCompleteWithItsBackspacesApplied) {
    OutputPane pane;
    Captured out;
    TerminalPane terminal(pane, out.file());
    AppendOutput(pane, "%2d.     %c", 1, kNoLineEnd);
    AppendOutput(pane, "\b\b\b\b%s%c", " *  ", kNoLineEnd);
    EXPECT_EQ(out.text(), ""); // the line is still being built
    AppendOutput(pane, "\b\b\b\b%s%c", "  * ", kNoLineEnd);
    AppendOutput(pane, "\b\b\b\b%s : %c", "   *", kNoLineEnd);
    AppendOutput(pane, "Request timed out");
    AppendOutput(pane, "Reply from %s  %ld ms", "10.77.2.2", 0L);
    EXPECT_EQ(out.text(), " 1.    * : Request timed out\nReply from 10.77.2.2  0 ms\n");
}

TEST(TerminalPane, KeepsWritingPastThePaneTrim) {
    OutputPane pane;
    Captured out;
    {
        TerminalPane terminal(pane, out.file());
        for (int i = 0; i < 2000; ++i) {
            AppendOutput(pane, "line %04d", i);
        }
        AppendOutput(pane, "open%c", kNoLineEnd);
    } // the end writes the unfinished line
    const std::string text = out.text();
    EXPECT_EQ(text.size(), 2000u * 10 + 4);
    EXPECT_EQ(text.substr(0, 10), "line 0000\n");
    EXPECT_EQ(text.substr(text.size() - 14), "line 1999\nopen");
}

} // namespace
} // namespace pingwerk::cli
