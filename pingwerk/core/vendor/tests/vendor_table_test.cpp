// vendor_table_test.cpp - the vendor table's fixed rows, its order and LookupVendor.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "vendor_table.h"

namespace pingwerk {
namespace {

std::array<uint8_t, 6> Address(uint8_t a, uint8_t b, uint8_t c)
{
    return {a, b, c, 0x12, 0x34, 0x56};
}

std::string PrefixText(const VendorRow &row)
{
    char text[9];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X", row.prefix[0], row.prefix[1], row.prefix[2]);
    return text;
}

TEST(VendorTableTest, LookupTakesTheFirstRowOfAPrefix)
{
    struct Case {
        std::array<uint8_t, 3> prefix;
        const char *maker;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x5A}, "SK"},                  // row 37 has the same prefix
        {{0x02, 0x07, 0x01}, "MICOM/Interlan"},      // so has row 656
        {{0x00, 0x00, 0x68}, "Rosemount Controls"},  // out of order, after row 51
        {{0x00, 0xA0, 0x24}, "3com"},                // out of order, after row 434
        {{0x00, 0x00, 0x01}, "SuperLAN-2U"},
        {{0x08, 0x00, 0x20}, "Sun"},
        {{0xAA, 0x00, 0x04}, "DEC"},
        {{0xEC, 0x10, 0x00}, "Enance Source Co."},
        {{0xFF, 0xFF, 0xFF}, ""},
        {{0x00, 0x00, 0x00}, ""},
    };
    for (const Case &c : cases) {
        auto address = Address(c.prefix[0], c.prefix[1], c.prefix[2]);
        EXPECT_STREQ(LookupVendor(address), c.maker) << int(c.prefix[0]) << "-" << int(c.prefix[1]);
    }
}

TEST(VendorTableTest, ShortAddressHasNoMaker)
{
    const uint8_t two[] = {0x00, 0x00};
    EXPECT_STREQ(LookupVendor(two), "");
}

TEST(VendorTableTest, FixedRowsStandWhereTheyBelong)
{
    struct Row {
        size_t index;
        const char *prefix;
        const char *name;
    };
    const Row rows[] = {
        {0, "00-00-01", "SuperLAN-2U"},        {2, "00-00-0C", "Cisco"},
        {10, "00-00-1B", "Novell"},            {36, "00-00-5A", "SK"},
        {37, "00-00-5A", "Xerox 806"},         {51, "00-00-6E", "Artisoft, Inc."},
        {52, "00-00-68", "Rosemount Controls"}, {434, "00-A0-D2", "Allied Telesyn"},
        {435, "00-A0-24", "3com"},             {438, "00-AA-00", "Intel"},
        {655, "02-07-01", "MICOM/Interlan"},   {656, "02-07-01", "Racal-Datacom"},
        {669, "08-00-09", "Hewlett-Packard"},  {683, "08-00-20", "Sun"},
        {690, "08-00-2B", "DEC"},
        {745, "2E-2E-2E", "LAA (Locally Administered Address) for Meditech Systems"},
        {755, "AA-00-00", "DEC"}, {756, "AA-00-01", "DEC"}, {757, "AA-00-02", "DEC"},
        {758, "AA-00-03", "DEC"}, {759, "AA-00-04", "DEC"},
        {760, "C0-00-00", "Western Digital"},  {761, "EC-10-00", "Enance Source Co."},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(PrefixText(kVendorTable[r.index]), r.prefix) << "row " << r.index;
        EXPECT_STREQ(kVendorTable[r.index].name, r.name) << "row " << r.index;
    }
}

TEST(VendorTableTest, RowsAscendExceptTheTwoOutOfOrderAndTheTwoDuplicates)
{
    size_t firstByte00 = 0, firstByte08 = 0, others = 0;
    for (size_t i = 0; i < kVendorRowCount; ++i) {
        const VendorRow &row = kVendorTable[i];
        EXPECT_EQ(row.filler, 0) << "row " << i;
        EXPECT_LE(std::strlen(row.name), kVendorNameLimit) << "row " << i;
        EXPECT_GT(std::strlen(row.name), 0u) << "row " << i;
        (row.prefix[0] == 0x00 ? firstByte00 : row.prefix[0] == 0x08 ? firstByte08 : others)++;
        if (i == 0 || i == 52 || i == 435)
            continue;
        // Row 53 follows row 51, row 436 follows row 434.
        const size_t before = (i == 53 || i == 436) ? i - 2 : i - 1;
        const int order = std::memcmp(kVendorTable[before].prefix, row.prefix, 3);
        if (i == 37 || i == 656)
            EXPECT_EQ(order, 0) << "row " << i;
        else
            EXPECT_LT(order, 0) << "row " << i;
    }
    EXPECT_EQ(firstByte00, 654u);
    EXPECT_EQ(firstByte08, 78u);
    EXPECT_EQ(others, 30u);
}

} // namespace
} // namespace pingwerk
