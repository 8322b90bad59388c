// address_text_parse_test.cpp - the dialog's hardware and IP address texts.
#include <gtest/gtest.h>

#include <array>

#include "content_filter.h"

namespace qmx {
namespace {

using Mac = std::array<uint8_t, 6>;
using Ip = std::array<uint8_t, 4>;

TEST(ParseMacText, AcceptsOnlyTheColonForm) {
    const Mac kSet{0x00, 0xA0, 0x24, 0x12, 0x34, 0x56};
    const Mac kOther{0x02, 0, 0, 0, 0, 1};
    const Mac kZero{};
    struct Case {
        const char *text;
        Mac stored;
        int changed;
        Mac after;
    } cases[] = {
        {"00:A0:24:12:34:56", kZero, 1, kSet},
        {"00:a0:24:12:34:56", kOther, 1, kSet},  // lower-case digits
        {"00:A0:24:12:34:56", kSet, 0, kSet},    // the same address
        {"00-A0-24-12-34-56", kZero, 0, kZero},  // dashes
        {"0:A0:24:12:34:56", kZero, 0, kZero},   // 16 characters
        {"00:A0:24:12:34:5G", kOther, 0, kOther}, // not hexadecimal
        {"00:A0:24:12:34:56:", kZero, 0, kZero}, // 18 characters
        {"00:A0:24 12:34:56", kZero, 0, kZero},  // a colon missing
        {"", kSet, 1, kZero},                    // cleared
        {"", kZero, 0, kZero},
        {nullptr, kSet, 1, kZero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
        Mac stored = c.stored;
        EXPECT_EQ(ParseMacText(c.text, stored.data()), c.changed);
        EXPECT_EQ(stored, c.after);
    }
}

TEST(ParseDottedAddress, ReadsUpToFourDecimalParts) {
    struct Case {
        const char *text;
        Ip bytes;
    } cases[] = {
        {"192.168.001.010", {192, 168, 1, 10}},
        {"10.0.0.1", {10, 0, 0, 1}},
        {"010.008.009.000", {10, 8, 9, 0}}, // leading zeros are not octal
        {"10.1", {10, 1, 0, 0}},
        {"300.1.2.3", {44, 1, 2, 3}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"1..3", {1, 0, 3, 0}},
        {"abc", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"9999999999999.1", {static_cast<uint8_t>(9999999999999ull), 1, 0, 0}}, // no overflow
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDottedAddress(c.text), c.bytes);
    }
}

TEST(ParseIpField, IgnoresZeroAndClearsWhenEmpty) {
    const Ip kSet{192, 168, 1, 10};
    const Ip kZero{};
    struct Case {
        const char *text;
        Ip stored;
        int changed;
        Ip after;
    } cases[] = {
        {"192.168.001.010", kZero, 1, kSet},
        {"192.168.1.10", kSet, 0, kSet},
        {"0.0.0.0", kSet, 0, kSet},   // ignored
        {"nonsense", kSet, 0, kSet},  // reads as zero: ignored
        {"", kSet, 1, kZero},
        {"", kZero, 0, kZero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Ip stored = c.stored;
        EXPECT_EQ(ParseIpField(c.text, stored.data()), c.changed);
        EXPECT_EQ(stored, c.after);
    }
}

} // namespace
} // namespace qmx
