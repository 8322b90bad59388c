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

} // namespace
} // namespace zephrane::dirlist
