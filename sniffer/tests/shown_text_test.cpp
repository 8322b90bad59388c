// shown_text_test.cpp - outside text as printed in messages and lists: the
// terminal controls of both ways a terminal reads bytes written visibly,
// everything else unchanged.
#include <gtest/gtest.h>

#include <string>

#include "sniffer/shown_text.h"

namespace sniffer {
namespace {

TEST(SnifferShownTextTest, TerminalControlsAreWrittenVisibly) {
    const struct {
        const char *what;
        std::string text;
        std::string utf8;  // as shown in a UTF-8 locale
        std::string eight; // as shown in any other
    } cases[] = {
        {"plain text", "eth0 - Replay of /tmp/a b.qmx", "eth0 - Replay of /tmp/a b.qmx", "eth0 - Replay of /tmp/a b.qmx"},
        {"an escape sequence", "a\x1b[2Jb", "a\\x1B[2Jb", "a\\x1B[2Jb"},
        {"bell, tab, newline, DEL", "\a\t\n\x7f", "\\x07\\x09\\x0A\\x7F", "\\x07\\x09\\x0A\\x7F"},
        {"an 8-bit CSI byte", "a\x9b" "31mb", "a\\x9B31mb", "a\\x9B31mb"},
        {"U+009B, the CSI as UTF-8", "a\xc2\x9b" "31m", "a\\u009B31m", "a\xc2\\x9B" "31m"},
        {"a right-to-left override", "x\xe2\x80\xaegpj.exe", "x\\u202Egpj.exe", "x\xe2\\x80\xaegpj.exe"},
        {"a first strong isolate", "\xe2\x81\xa8x", "\\u2068x", "\xe2\\x81\xa8x"},
        {"their neighbours stay", "\xe2\x80\xb0\xe2\x81\xb0", "\xe2\x80\xb0\xe2\x81\xb0", "\xe2\\x80\xb0\xe2\\x81\xb0"},
        {"letters of other scripts", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x90\x9f", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x90\x9f",
         "caf\xc3\xa9 \xe6\\x97\xa5 \xf0\\x9F\\x90\\x9F"},
        // Bytes that belong to no character: those a terminal could take
        // as 8-bit controls are escaped, the others cannot act.
        {"bytes that are no UTF-8", "\xc3(\xff\xe2\x80", "\xc3(\xff\xe2\\x80", "\xc3(\xff\xe2\\x80"},
        {"an overlong form of ESC", "\xc0\x9b", "\xc0\\x9B", "\xc0\\x9B"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShownText(c.text, true), c.utf8) << c.what;
        EXPECT_EQ(ShownText(c.text, false), c.eight) << c.what;
    }
}

} // namespace
} // namespace sniffer
