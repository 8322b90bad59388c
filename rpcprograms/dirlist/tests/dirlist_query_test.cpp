// dirlist_query_test.cpp - the client's field rules: when "Query..." is on,
// which fields pass validation, and the message texts.
#include <gtest/gtest.h>

#include "dirlist_query.h"

namespace zephrane::dirlist {
namespace {

TEST(DirlistQueryTest, QueryNeedsAllThreeFields) {
    const struct {
        QueryForm form;
        bool enabled;
    } cases[] = {
        {{"host", "/tmp/*", "1"}, true},
        {{"", "/tmp/*", "1"}, false},
        {{"host", "", "1"}, false},
        {{"host", "/tmp/*", ""}, false},
        {{"host", "/tmp/*", "0"}, true}, // validation, not the button, refuses 0
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QueryEnabled(c.form), c.enabled) << c.form.host << "|" << c.form.path << "|" << c.form.count;
    }
}

TEST(DirlistQueryTest, ValidationOfLengthsAndCount) {
    const std::string longest(256, 'h');
    const struct {
        QueryForm form;
        bool valid;
    } cases[] = {
        {{"h", "/p", "1"}, true},        {{"h", "/p", "100"}, true},   {{"h", "/p", " 42 "}, true},
        {{longest, longest, "7"}, true}, {{"h", "/p", "0"}, false},     {{"h", "/p", "101"}, false},
        {{"h", "/p", "-1"}, false},      {{"h", "/p", "1x"}, false},    {{"h", "/p", "99999999999"}, false},
        {{"h", "/p", " "}, false},       {{longest + "h", "/p", "1"}, false},
        {{"h", longest + "p", "1"}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ValidationPrompt(c.form).empty(), c.valid) << c.form.host.size() << "|" << c.form.path.size() << "|"
                                                            << c.form.count;
    }
}

TEST(DirlistQueryTest, InvalidFieldsNeverReachTheNetwork) {
    const QueryResult result = RunQuery({"no.such.host.invalid", "/tmp/*", "0"});
    EXPECT_EQ(result.outcome, QueryOutcome::InvalidData);
    EXPECT_FALSE(result.prompt.empty());
    EXPECT_STREQ(OutcomeMessage(result.outcome), "Invalid data!");
}

TEST(DirlistQueryTest, MessagesAndTexts) {
    EXPECT_STREQ(OutcomeMessage(QueryOutcome::ClientCreateFailed), "Client create failed!");
    EXPECT_STREQ(OutcomeMessage(QueryOutcome::RpcCallFailed), "RPC call failed!");
    EXPECT_EQ(SizeText({"x", -5}), "-5");
    EXPECT_EQ(SizeText({"x", 2147483647}), "2147483647");
    EXPECT_EQ(NameText({"a b.txt", 0}), "a b.txt");
}

TEST(DirlistQueryTest, TerminalLinesEscapeWhatATerminalWouldObey) {
    // Names come from the server; the window shows them as they are.
    const struct {
        const char *name;
        bool utf8;
        const char *line;
    } cases[] = {
        {"plain.txt", true, "plain.txt\t7"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9\t7"},             // a letter stays
        {"\x1B]0;owned\x07x", true, "\\x1B]0;owned\\x07x\t7"}, // ESC, BEL
        {"a\tb\nc", true, "a\\x09b\\x0Ac\t7"},               // the line's own separators
        {"\xC2\x9B" "2J", true, "\\u009B2J\t7"},                 // C1 CSI in UTF-8
        {"\xE2\x80\xAEtxt.exe", true, "\\u202Etxt.exe\t7"},    // right-to-left override
        {"\x9B" "2J", false, "\\x9B2J\t7"},                      // C1 in a single-byte locale
        {"\x7F", false, "\\x7F\t7"},
    };
    for (const auto &c : cases) EXPECT_EQ(TerminalLine({c.name, 7}, c.utf8), c.line) << c.line;
}

} // namespace
} // namespace zephrane::dirlist
