// shown_row_test.cpp - the controls of remote names in a row become dots,
// the tabs between the fields and the printable characters stay.
#include <gtest/gtest.h>

#include "shown_row.h"

namespace pingwerk {
namespace {

TEST(ShownRowTest, ControlsOfTheNamesBecomeDots)
{
    struct Case {
        bool utf8;
        const char *row, *shown;
    };
    const Case cases[] = {
        {true, "\t0400\tDESK7\tWorkstation name", "\t0400\tDESK7\tWorkstation name"},
        {true, "\t0400\tDESK\x9B" "2J\tWorkstation name", "\t0400\tDESK.2J\tWorkstation name"}, // a stray C1 byte
        {true, "\t0400\tDESK\xC2\x9B" "2J\t20h", "\t0400\tDESK.2J\t20h"},                   // C1 as UTF-8
        {true, "\t0400\t\xE2\x80\xAE" "7KSED\t20h", "\t0400\t.7KSED\t20h"},                  // right-to-left override
        {true, "\t0400\tA\xE2\x81\xA6" "B\t20h", "\t0400\tA.B\t20h"},                        // an isolate
        {true, "\t0400\t\x1B[2J\x7F\t20h", "\t0400\t.[2J.\t20h"},                            // C0 and DEL
        {true, "\t8400\tORCHARD        \x1E\t10.77.1.2\t12", "\t8400\tORCHARD        .\t10.77.1.2\t12"},
        {true, "\t0400\tCAF\xC3\x89\t20h", "\t0400\tCAF\xC3\x89\t20h"}, // a letter of UTF-8 stays
        {false, "\t0400\tDESK\x9B" "2J\t20h", "\t0400\tDESK.2J\t20h"},
        {false, "\t0400\tDESK\xC2\x9B" "2J\t20h", "\t0400\tDESK\xC2.2J\t20h"}, // single bytes: only 9B is one
        {false, "\t0400\tCAF\xC9\t20h", "\t0400\tCAF\xC9\t20h"},              // a Latin-1 letter stays
        {true, "", ""},
        {true, "\t\t", "\t\t"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShownRow(c.row, c.utf8), c.shown) << c.row << (c.utf8 ? " (UTF-8)" : " (single bytes)");
}

} // namespace
} // namespace pingwerk
