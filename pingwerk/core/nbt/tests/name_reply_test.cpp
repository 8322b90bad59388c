// name_reply_test.cpp - the reply area as written and listed: rows, order,
// the count limits, and cache rows with their address and number.
#include <gtest/gtest.h>

#include <cstring>

#include "nbns_frames.h"

#include "name_reply.h"

namespace pingwerk {
namespace {

using testing::MakeName;

TEST(NameReplyTest, TableRowsAreSortedAndNamedInTableOrder)
{
    uint8_t reply[kNameReplySize];
    WriteNameTable({MakeName("DESK7", 0x00, 0x0400), MakeName("DESK7", 0x03, 0x0400), MakeName("ANNA", 0x03, 0x0400),
                    MakeName("ORCHARD", 0x1E, 0x8400), MakeName("ORCHARD", 0x00, 0x8400)},
                   reply);
    EXPECT_EQ(reply[58], 5);
    EXPECT_EQ(reply[59], 0);
    const std::vector<std::string> expected = {
        "\t0400\tANNA\tUser name",
        "\t0400\tDESK7\tMessenger service name",
        "\t0400\tDESK7\tWorkstation name",
        "\t8400\tORCHARD\tBrowser server name",
        "\t8400\tORCHARD\tDomain name",
    };
    EXPECT_EQ(ListNameTable(reply), expected);
}

TEST(NameReplyTest, CountLimits)
{
    struct Case {
        uint16_t count;
        size_t rows;
    };
    // The area holds 25 entries; a count up to 100 lists what it holds.
    const Case cases[] = {{0, 0}, {1, 1}, {25, 25}, {26, 25}, {100, 25}, {101, 0}, {0xFFFF, 0}};
    std::vector<NodeName> names;
    for (int i = 0; i < 25; ++i)
        names.push_back(MakeName(("N" + std::to_string(i)).c_str(), 0x00, 0x0400));
    for (const Case &c : cases) {
        uint8_t reply[kNameReplySize];
        WriteNameTable(names, reply);
        reply[58] = static_cast<uint8_t>(c.count);
        reply[59] = static_cast<uint8_t>(c.count >> 8);
        EXPECT_EQ(ListNameTable(reply).size(), c.rows) << c.count;
    }
}

TEST(NameReplyTest, ShortAreaListsOnlyWhatItHolds)
{
    uint8_t reply[kNameReplySize];
    WriteNameTable({MakeName("A", 0, 0x0400), MakeName("B", 0, 0x0400), MakeName("C", 0, 0x0400)}, reply);
    EXPECT_EQ(ListNameTable(std::span<const uint8_t>(reply, 60 + 18 * 2 + 5)).size(), 2u);
    EXPECT_TRUE(ListNameTable(std::span<const uint8_t>(reply, 59)).empty());
}

TEST(NameReplyTest, CacheRowsShowAddressAndNumber)
{
    CachedName first{}, second{};
    std::memcpy(first.name, "DESK7          \x00", 16);
    first.flags = 0x0400;
    const uint8_t address[4] = {10, 77, 1, 2};
    std::memcpy(&first.address, address, 4);
    first.number = 593;
    std::memcpy(second.name, "ORCHARD        \x1E", 16);
    second.flags = 0x8400;
    second.address = first.address;
    second.number = 12;
    uint8_t reply[kNameReplySize];
    WriteNameCache({second, first}, reply);
    // The address is stored as a host-order number: its bytes reversed.
    const uint8_t stored[4] = {2, 1, 77, 10};
    EXPECT_EQ(std::memcmp(reply + 60 + 27 + 19, stored, 4), 0);
    const std::vector<std::string> expected = {
        "\t0400\tDESK7\t10.77.1.2\t593",
        "\t8400\tORCHARD        \x1E\t10.77.1.2\t12",
    };
    EXPECT_EQ(ListNameCache(reply), expected);
}

TEST(NameReplyTest, CacheAreaHoldsSixteen)
{
    std::vector<CachedName> names(20);
    for (size_t i = 0; i < names.size(); ++i)
        std::snprintf(names[i].name, sizeof names[i].name, "N%02d", static_cast<int>(i % 100));
    uint8_t reply[kNameReplySize];
    WriteNameCache(names, reply);
    EXPECT_EQ(kMaxCacheNames, 16u);
    EXPECT_EQ(ListNameCache(reply).size(), 16u);
}

TEST(NameReplyTest, RowsSortWithoutRegardToCase)
{
    std::vector<std::string> rows = {"\t0400\tbeta", "\t0400\tAlpha", "\t0400\tBETA", "\t0000\tzulu"};
    SortRows(rows);
    const std::vector<std::string> expected = {"\t0000\tzulu", "\t0400\tAlpha", "\t0400\tBETA", "\t0400\tbeta"};
    EXPECT_EQ(rows, expected);
}

} // namespace
} // namespace pingwerk
