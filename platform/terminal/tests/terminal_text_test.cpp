// terminal_text_test.cpp - controls found in outside text, masked and
// escaped, in single-byte and UTF-8 locales.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "zephrane/terminal_text.h"

namespace zephrane::terminal {
namespace {

std::string Masked(std::string text, bool utf8) {
    text.resize(MaskControls(text.data(), text.size(), utf8));
    return text;
}

std::string Escaped(std::string_view text, bool utf8, bool keepNewlines = false) {
    std::string out;
    AppendEscaped(out, text, utf8, keepNewlines);
    return out;
}

struct Case {
    const char *what;
    std::string text;
    bool utf8;
    std::string masked;
    std::string escaped;
};

const Case kCases[] = {
    {"plain text", "USER anna", false, "USER anna", "USER anna"},
    {"ESC, BEL, DEL", "a\x1b[2Jb\x07\x7f", false, "a.[2Jb..", "a\\x1B[2Jb\\x07\\x7F"},
    {"8-bit CSI in a single-byte locale", "x\x9b" "31m", false, "x.31m", "x\\x9B31m"},
    {"bytes 80 and 9F are C1, A0 and up are text", "\x80\x9f\xa0\xe9", false, "..\xa0\xe9", "\\x80\\x9F\xa0\xe9"},
    {"U+009B (C2 9B) in UTF-8", "x\xc2\x9b" "31m", true, "x.31m", "x\\u009B31m"},
    {"U+0085 and U+009F", "\xc2\x85\xc2\x9f", true, "..", "\\u0085\\u009F"},
    {"U+00A0 and U+00E9 stay", "\xc2\xa0\xc3\xa9", true, "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
    {"continuation bytes 80-9F of letters stay", "\xc4\x80\xe2\x82\xac", true, "\xc4\x80\xe2\x82\xac",
     "\xc4\x80\xe2\x82\xac"},
    {"right-to-left override U+202E", "abc\xe2\x80\xae" "fdp.exe", true, "abc.fdp.exe", "abc\\u202Efdp.exe"},
    {"U+202A to U+202E", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", true, ".....",
     "\\u202A\\u202B\\u202C\\u202D\\u202E"},
    {"U+2066 to U+2069", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", true, "....",
     "\\u2066\\u2067\\u2068\\u2069"},
    {"U+2029 and U+202F and U+2065 are not controls here", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5", true,
     "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5"},
    {"a stray C1 byte in UTF-8", "a\x9b" "b", true, "a.b", "a\\x9Bb"},
    {"a lead byte cut short before a C1 byte", "\xc2", true, "\xc2", "\xc2"},
    {"an overlong form is no character", "\xc0\x9b", true, "\xc0.", "\xc0\\x9B"},
    {"a four-byte character", "\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"single-byte locale sees the override's bytes alone", "\xe2\x80\xae", false, "\xe2.\xae", "\xe2\\x80\xae"},
    {"empty", "", true, "", ""},
};

TEST(TerminalText, MasksAndEscapesControls) {
    for (const Case &c : kCases) {
        EXPECT_EQ(Masked(c.text, c.utf8), c.masked) << c.what;
        EXPECT_EQ(Escaped(c.text, c.utf8), c.escaped) << c.what;
    }
}

TEST(TerminalText, NewlinesKeptOnlyWhenAsked) {
    EXPECT_EQ(Escaped("a\nb\x1b\n", false, true), "a\nb\\x1B\n");
    EXPECT_EQ(Escaped("a\nb", false), "a\\x0Ab");
}

TEST(TerminalText, IsAsciiTellsTextWithHighBytes) {
    EXPECT_TRUE(IsAscii("plain \x1b text"));
    EXPECT_TRUE(IsAscii(""));
    EXPECT_FALSE(IsAscii("caf\xc3\xa9"));
    EXPECT_FALSE(IsAscii(std::string(40, 'a') + "\x9b"));
}

// Every byte value at every place of texts around the word size, against
// the definition byte by byte; the copy is whole and nothing past it is
// written.
TEST(TerminalText, CopyPrintableAsciiCopiesAndTellsEveryByteOutsideBlankToTilde) {
    const auto copied = [](const std::string &text, bool *printable) {
        std::string to(text.size() + 4, '#');
        *printable = CopyPrintableAscii(to.data(), text);
        return to;
    };
    bool printable = false;
    for (size_t length = 1; length <= 19; ++length)
        for (size_t place = 0; place < length; ++place)
            for (int byte = 0; byte < 256; ++byte) {
                std::string text(length, 'a');
                text[place] = static_cast<char>(byte);
                ASSERT_EQ(copied(text, &printable), text + "####");
                ASSERT_EQ(printable, byte >= 0x20 && byte <= 0x7E)
                    << "byte " << byte << " at " << place << " of " << length;
            }
    EXPECT_EQ(copied("", &printable), "####");
    EXPECT_TRUE(printable);
    // Bytes that borrow in the word arithmetic: the smallest and largest
    // printable ones beside each other.
    const std::string edges = std::string(8, ' ') + std::string(8, '~') + " ~ ~ ~ ~";
    EXPECT_EQ(copied(edges, &printable), edges + "####");
    EXPECT_TRUE(printable);
}

TEST(TerminalText, LocaleFromTheEnvironment) {
    struct Env {
        const char *all, *ctype, *lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "C.utf8", true},
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        {"C", nullptr, "en_US.UTF-8", false},
        {"", "C.UTF-8", "C", true},
        {nullptr, "POSIX", "en_US.UTF-8", false},
    };
    auto set = [](const char *name, const char *value) {
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
    };
    for (const Env &e : cases) {
        set("LC_ALL", e.all);
        set("LC_CTYPE", e.ctype);
        set("LANG", e.lang);
        EXPECT_EQ(Utf8Locale(), e.utf8) << (e.all ? e.all : "-") << " " << (e.ctype ? e.ctype : "-") << " "
                                        << (e.lang ? e.lang : "-");
    }
}

} // namespace
} // namespace zephrane::terminal
