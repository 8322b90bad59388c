// runtime_paths_test.cpp - driver names that may name files.
#include <gtest/gtest.h>

#include <string>

#include "sniffer/runtime_paths.h"

namespace sniffer {
namespace {

TEST(SnifferPathsTest, DriverNamesThatCanNameAFile) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Sniffer", true},
        {std::string(32, 'a'), true},
        {std::string(33, 'a'), false},
        {"", false},
        {"a.b_c-9", true},
        {".hidden", false},
        {"..", false},
        {"../etc/passwd", false},
        {"a/b", false},
        {"with space", false},
        {"tab\tname", false},
    };
    for (const auto &c : cases) EXPECT_EQ(IsValidDriverName(c.name), c.valid) << c.name;
}

} // namespace
} // namespace sniffer
