// json_rows_test.cpp - the texts of qmxdump's JSON lines: escaping to valid
// UTF-8 whatever the bytes, and the name and value of "NAME : VALUE" lines.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json_rows.h"

namespace qmx::dump {
namespace {

std::string Escaped(std::string_view text) {
    std::string out(text.size() * 6, '\0');
    out.resize(EscapeJson(text, out.data()));
    return out;
}

TEST(JsonRowsTest, EscapesToValidUtf8WhateverTheBytes) {
    struct Case {
        std::string_view text;
        const char *escaped;
    } cases[] = {
        {"plain text 123", "plain text 123"},
        {"a \"quoted\" \\ back", "a \\\"quoted\\\" \\\\ back"},
        {std::string_view("\x01\t\n\x1f\x7f", 5), "\\u0001\\u0009\\u000a\\u001f\x7f"},
        {std::string_view("nul\0end", 7), "nul\\u0000end"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC3(", "\\u00c3("},                             // a lead byte without its continuation
        {"\xC0\xAF", "\\u00c0\\u00af"},                    // an overlong slash
        {"\xE0\x80\xAF", "\\u00e0\\u0080\\u00af"},         // overlong in three bytes
        {"\xED\xA0\x80", "\\u00ed\\u00a0\\u0080"},         // a surrogate
        {"\xF4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"}, // beyond U+10FFFF
        {"end \xE2\x82", "end \\u00e2\\u0082"},             // cut short by the end
        {"\xFF\xFE", "\\u00ff\\u00fe"},
    };
    for (const Case &c : cases) EXPECT_EQ(Escaped(c.text), c.escaped) << c.escaped;
}

TEST(JsonRowsTest, NameAndValueOfLinesThatReadNameColonValue) {
    struct Case {
        const char *line;
        bool split;
        const char *name;
        const char *value;
    } cases[] = {
        {"Version        : 4", true, "Version", "4"},
        {"DHCP Message Type: DHCPDISCOVER", true, "DHCP Message Type", "DHCPDISCOVER"},
        {"Destination : 00:A0:24:12:34:56", true, "Destination", "00:A0:24:12:34:56"},
        {"Time 10:20:30 : late", true, "Time 10:20:30", "late"},
        {"Options:", true, "Options", ""},
        {"  Indented  :  spaced  ", true, "Indented", "spaced"},
        {"Parameter Request List", false, "", ""},
        {"00:A0:24:12:34:56", false, "", ""},
        {": no name", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        std::string_view name, value;
        ASSERT_EQ(SplitNameValue(c.line, &name, &value), c.split) << c.line;
        if (!c.split) continue;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

} // namespace
} // namespace qmx::dump
