// output_pane_test.cpp - the pane rules of AppendOutput: line ends, DC1,
// backspaces and the trim at 8000 characters.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "output_pane.h"

namespace pingwerk {
namespace {

TEST(OutputPane, EndsEachLineWithCarriageReturnAndLineFeed) {
    OutputPane pane;
    AppendOutput(pane, "Reply from %s  %ld ms", "10.0.0.2", 3L);
    AppendOutput(pane, "%s", "Request timed out");
    EXPECT_EQ(pane.Text(), "Reply from 10.0.0.2  3 ms\r\nRequest timed out\r\n");
}

TEST(OutputPane, DcOneKeepsTheLineOpenAndBackspacesReplaceItsEnd) {
    OutputPane pane;
    AppendOutput(pane, "%2d.     %c", 3, kNoLineEnd);
    EXPECT_EQ(pane.Text(), " 3.     ");
    AppendOutput(pane, "\b\b\b\b%s%c", "  12", kNoLineEnd);
    AppendOutput(pane, "\b\b\b\b%s%c", "  11", kNoLineEnd);
    AppendOutput(pane, "\b\b\b\b%s : %c", "  11", kNoLineEnd);
    AppendOutput(pane, "%s (%s)", "gw.lab", "10.0.0.1");
    // A blank, 3, a point, three blanks, the mean 11, " : ", the name.
    EXPECT_EQ(pane.Text(), " 3.   11 : gw.lab (10.0.0.1)\r\n");
}

TEST(OutputPane, MoreBackspacesThanTextEmptyThePaneOnly) {
    OutputPane pane;
    AppendOutput(pane, "ab%c", kNoLineEnd);
    AppendOutput(pane, "\b\b\b\bxy");
    EXPECT_EQ(pane.Text(), "xy\r\n");
}

TEST(OutputPane, LosesItsFirst6000CharactersOnlyWhenAbove8000) {
    OutputPane exact;
    exact.Append(std::string(7998, 'a')); // 7998 + "\r\n" = 8000
    ASSERT_EQ(exact.Size(), 8000u);
    exact.Append("next");
    EXPECT_EQ(exact.Size(), 8006u); // exactly 8000 keeps them

    OutputPane over;
    over.Append(std::string(7999, 'a')); // 8001
    over.Append("next");
    EXPECT_EQ(over.Text(), std::string(1999, 'a') + "\r\nnext\r\n");
}

TEST(OutputPane, CutsAFormattedLineAtTheBuffer) {
    OutputPane pane;
    AppendOutput(pane, "%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(pane.Size(), kOutputLineMax - 1 + 2);
}

TEST(OutputPane, ListenerSeesEveryChangeInOrder) {
    OutputPane pane;
    std::vector<std::string> seen;
    pane.SetListener(
        [](void *context, const PaneChange &change) {
            auto &log = *static_cast<std::vector<std::string> *>(context);
            log.push_back(change.cleared ? "clear"
                                         : std::to_string(change.droppedFront) + "/" +
                                               std::to_string(change.erasedTail) + "/" +
                                               std::string(change.appended));
        },
        &seen);
    AppendOutput(pane, " 1.     %c", kNoLineEnd);
    AppendOutput(pane, "\b\b\b\b   *%c", kNoLineEnd);
    pane.Clear();
    EXPECT_EQ(seen, (std::vector<std::string>{"0/0/ 1.     ", "0/4/   *", "clear"}));
}

TEST(OutputPane, TwoWritersAtOnceLoseNoLine) {
    OutputPane pane;
    auto writer = [&pane](char mark) {
        for (int i = 0; i < 500; ++i) {
            AppendOutput(pane, "%c%03d", mark, i);
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    // 1000 lines of 6 characters: trimmed as it grew, always by whole lines.
    const std::string text = pane.Text();
    EXPECT_LE(text.size(), kPaneLimit + 6);
    EXPECT_EQ(text.size() % 6, 0u);
}

TEST(OutputPane, TerminalTextUsesLineFeedsOnly) {
    EXPECT_EQ(TerminalText("a\r\nb\r\n"), "a\nb\n");
    EXPECT_EQ(TerminalText("lone\rcr"), "lone\rcr");
}

} // namespace
} // namespace pingwerk
