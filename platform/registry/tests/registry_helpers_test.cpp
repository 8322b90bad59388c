// registry_helpers_test.cpp - RegReadString, RegWriteString, RegReadDword and
// RegWriteDword: results, defaults, buffer limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "temp_registry.h"
#include "zephrane/registry.h"

namespace zephrane::registry {
namespace {

using HelpersTest = testing::TempRegistry;

constexpr const char *kQmx = "SOFTWARE\\Zephrane\\Apps\\QMX";

TEST_F(HelpersTest, WritesCreateTheKeyUnderLocalMachine) {
    EXPECT_EQ(RegWriteString(kQmx, "Build", "0001"), 0);
    EXPECT_EQ(RegWriteDword(kQmx, "MaxScreenRows", 1000), 0);
    Key key;
    ASSERT_EQ(OpenKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX", key), REG_OK);
    Value value;
    ASSERT_EQ(ReadValue(key, "Build", value), REG_OK);
    EXPECT_EQ(value.type, ValueType::String);
    EXPECT_EQ(value.text, "0001");
    ASSERT_EQ(ReadValue(key, "MaxScreenRows", value), REG_OK);
    EXPECT_EQ(value.type, ValueType::Dword);
    EXPECT_EQ(value.dword, 1000u);

    EXPECT_EQ(RegWriteString("HKLM\\\\broken", "Name", "x"), -1);
    EXPECT_EQ(RegWriteDword(nullptr, "Name", 1), -1);
    EXPECT_EQ(RegWriteString(kQmx, nullptr, "x"), -1);
    EXPECT_EQ(RegWriteString(kQmx, "Name", nullptr), -1);
}

TEST_F(HelpersTest, ReadStringResultsDefaultsAndBufferLimits) {
    ASSERT_EQ(RegWriteString(kQmx, "ViewLevel", "1111111"), 0); // 7 characters
    ASSERT_EQ(RegWriteDword(kQmx, "ViewDetails", 1), 0);
    struct Case {
        const char *label;
        const char *name;
        const char *defaultText;
        size_t size;
        int result;
        const char *text;
    };
    const Case cases[] = {
        {"fits", "ViewLevel", "0000000", 64, 0, "1111111"},
        {"fits exactly with its NUL", "ViewLevel", nullptr, 8, 0, "1111111"},
        {"one byte short: the default", "ViewLevel", "dflt", 7, -1, "dflt"},
        {"one byte short, no default: empty", "ViewLevel", nullptr, 7, -1, ""},
        {"missing: the default", "QmxRect", "L0T0R640B480", 64, -1, "L0T0R640B480"},
        {"missing: a long default is cut and ended", "QmxRect", "L0T0R640B480", 5, -1, "L0T0"},
        {"missing, no default: empty", "QmxRect", nullptr, 64, -1, ""},
        {"not a string: the default", "ViewDetails", "x", 64, -1, "x"},
        {"one byte: only the NUL", "ViewLevel", "abc", 1, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_LE(c.size, sizeof buffer);
        EXPECT_EQ(RegReadString(kQmx, c.name, c.defaultText, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
        // Nothing is written past `size` bytes.
        for (size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
    }
    char buffer[8] = "keep";
    EXPECT_EQ(RegReadString(kQmx, "ViewLevel", "x", buffer, 0), -1);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(RegReadString(kQmx, "ViewLevel", "x", nullptr, 8), -1);
    EXPECT_EQ(RegReadString("SOFTWARE\\Missing", "ViewLevel", "dflt", buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "dflt");
}

TEST_F(HelpersTest, ReadDwordZeroesFirst) {
    ASSERT_EQ(RegWriteDword(kQmx, "MaxDiskRows", 500), 0);
    ASSERT_EQ(RegWriteDword(kQmx, "Big", 0xfffffffeu), 0);
    ASSERT_EQ(RegWriteString(kQmx, "Text", "500"), 0);
    struct Case {
        const char *key;
        const char *name;
        int result;
        uint32_t value;
    };
    const Case cases[] = {
        {kQmx, "MaxDiskRows", 0, 500},
        {kQmx, "maxdiskrows", 0, 500},
        {kQmx, "Big", 0, 0xfffffffeu},
        {kQmx, "Missing", -1, 0},
        {kQmx, "Text", -1, 0},
        {"SOFTWARE\\Missing", "MaxDiskRows", -1, 0},
        {nullptr, "MaxDiskRows", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t out = 12345;
        EXPECT_EQ(RegReadDword(c.key, c.name, &out), c.result);
        EXPECT_EQ(out, c.value);
    }
    EXPECT_EQ(RegReadDword(kQmx, "MaxDiskRows", nullptr), -1);
}

} // namespace
} // namespace zephrane::registry
