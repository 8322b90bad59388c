// address_test.cpp - dotted address texts both ways, the range of their
// parts, and masks as prefix lengths.
#include <gtest/gtest.h>

#include <string>

#include "address.h"

namespace pingwerk {
namespace {

uint32_t Octets(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return a | b << 8 | c << 16 | static_cast<uint32_t>(d) << 24;
}

TEST(FormatAddress, WritesTheLowestByteFirst) {
    EXPECT_STREQ(FormatAddress(Octets(10, 1, 2, 3)).c_str(), "10.1.2.3");
    EXPECT_STREQ(FormatAddress(Octets(255, 255, 255, 255)).c_str(), "255.255.255.255");
    EXPECT_STREQ(FormatAddress(0).c_str(), "0.0.0.0");
}

struct DottedCase {
    const char *text;
    uint32_t address;
};

class ParseDotted : public ::testing::TestWithParam<DottedCase> {};

TEST_P(ParseDotted, GivesTheOctetsInOrder) {
    EXPECT_EQ(ParseAddress(GetParam().text), GetParam().address) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDotted,
    ::testing::Values(DottedCase{"10.1.2.3", Octets(10, 1, 2, 3)},
                      DottedCase{"010.001.002.003", Octets(10, 1, 2, 3)}, // leading zeros dropped, not octal
                      DottedCase{"10.1", Octets(10, 1, 0, 0)},             // missing parts are 0
                      DottedCase{"192.168.000.010", Octets(192, 168, 0, 10)},
                      DottedCase{"0.0.0.0", 0},
                      DottedCase{"", 0},
                      DottedCase{"1.2.3.4.5", Octets(1, 2, 3, 4)}, // the rest is read as a number
                      DottedCase{"300.1.1.1", Octets(300 & 0xFF, 1, 1, 1)}, // the low 8 bits
                      DottedCase{"1.2.3.99999999999999999999", Octets(1, 2, 3, 0xFF)}, // clamped, no overflow
                      DottedCase{"1..3", Octets(1, 0, 3, 0)}));

TEST(DottedOctetsInRange, RefusesPartsThatParsingWouldCut) {
    struct Case {
        const char *text;
        bool inRange;
    };
    const Case cases[] = {
        {"10.1.2.3", true},
        {"255.255.255.255", true},
        {"010.001.002.003", true},
        {"10.1", true},        // missing parts are 0
        {"0255.1.1.1", true},  // leading zeros dropped
        {"999.93.0.9", false}, // 231.93.0.9 for ParseAddress
        {"10.1.2.256", false},
        {"10.1.2.3.300", true}, // the rest reads as 3
        {"10.-1.2.3", false},
        {"1.2.3.99999999999999999999", false},
        {"gw.lab", true}, // a host name: not dotted text
        {"", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DottedOctetsInRange(c.text), c.inRange) << c.text;
    }
}

TEST(PrefixOfMask, OnlyMasksOfLeadingOnesHaveOne) {
    struct Case {
        uint32_t mask;
        int prefix;
    };
    const Case cases[] = {
        {0, 0},
        {Octets(255, 0, 0, 0), 8},
        {Octets(255, 255, 255, 0), 24},
        {Octets(255, 255, 255, 254), 31},
        {Octets(255, 255, 255, 255), 32},
        {Octets(255, 0, 255, 0), -1},
        {Octets(0, 0, 0, 255), -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PrefixOfMask(c.mask), c.prefix) << FormatAddress(c.mask).text;
        if (c.prefix >= 0) {
            EXPECT_EQ(MaskOfPrefix(static_cast<unsigned>(c.prefix)), c.mask);
        }
    }
}

} // namespace
} // namespace pingwerk
