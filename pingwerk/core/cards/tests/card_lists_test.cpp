// card_lists_test.cpp - the items of the two card lists, their DHCP marks
// and order, reselection after a refill, and the way back from an item.
#include <gtest/gtest.h>

#include <cstring>

#include "card_lists.h"

namespace pingwerk {
namespace {

AdapterTable Table()
{
    AdapterTable table;
    const char *names[] = {"veth1 (veth)", "eth0 (e1000)", "Eth2 (r8169)"};
    const uint32_t flags[] = {kDhcpManaged | kDhcpLeased, 0, kDhcpManaged};
    for (size_t i = 0; i < 3; ++i) {
        std::strcpy(table.rows[i].description, names[i]);
        table.rows[i].dhcpFlags = flags[i];
        table.rows[i].interfaceIndex = static_cast<uint16_t>(i + 2);
    }
    table.count = 3;
    return table;
}

TEST(CardListsTest, ItemsAreSortedAndMarked)
{
    const AdapterTable table = Table();
    const std::vector<std::string> info = {"eth0 (e1000)", "Eth2 (r8169)", "veth1 (veth)"};
    EXPECT_EQ(CardInfoItems(table), info);
    // No DHCP: "%s %s" with an empty marker leaves the blank.
    const std::vector<std::string> change = {"eth0 (e1000) ", "Eth2 (r8169) *", "veth1 (veth) **"};
    EXPECT_EQ(ChangeIpItems(table), change);
}

TEST(CardListsTest, ItemTextLeadsBackToItsRow)
{
    const AdapterTable table = Table();
    EXPECT_EQ(table.FindByItemText("veth1 (veth) **"), &table.rows[0]);
    EXPECT_EQ(table.FindByItemText("Eth2 (r8169) *"), &table.rows[2]);
    EXPECT_EQ(table.FindByItemText("eth9 (e1000)"), nullptr);
}

TEST(CardListsTest, ReselectAfterRefill)
{
    const std::vector<std::string> items = {"eth0 (e1000) ", "Eth2 (r8169) *", "veth1 (veth) **"};
    struct Case {
        const char *previous;
        bool dropAsterisks;
        int item;
        bool posted;
    };
    const Case cases[] = {
        {"", true, 0, true},                 // nothing chosen before: the first, with a selection change
        {"veth1 (veth) *", true, 2, false},  // the lease came: "*" became "**"
        {"Eth2 (r8169) **", true, 1, false}, // the lease went
        {"eth2 (R8169) *", true, 1, false},  // case is ignored
        {"veth1 (veth) **", false, 2, false},
        {"veth1 (veth) ***", false, 0, true}, // no item begins with it
        {"gone0 (x) ", true, 0, true},
    };
    for (const Case &c : cases) {
        const ListSelection selection = Reselect(items, c.previous, c.dropAsterisks);
        EXPECT_EQ(selection.item, c.item) << c.previous;
        EXPECT_EQ(selection.postSelection, c.posted) << c.previous;
    }
    EXPECT_EQ(Reselect({}, "x", true).item, -1);
}

TEST(CardListsTest, MoreAdaptersThanTheListHolds)
{
    struct Case {
        size_t notListed;
        const char *text;
    };
    const Case cases[] = {
        {0, ""},
        {1, "1 more adapter is not listed (the list holds 10)"},
        {3, "3 more adapters are not listed (the list holds 10)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MoreAdaptersText(c.notListed), c.text) << c.notListed;
}

} // namespace
} // namespace pingwerk
