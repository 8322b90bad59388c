// adapter_table_test.cpp - filling the adapter table from the stack and the
// DHCP client.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_cards.h"
#include "fake_icmp.h"

namespace pingwerk {
namespace {

using testing::FakeCards;
using testing::FakeInterface;
using testing::Ip;

FakeInterface Interface(uint32_t index, uint8_t lastByte, std::string description)
{
    FakeInterface i;
    i.record.index = index;
    const uint8_t mac[6] = {0x00, 0x00, 0x5A, 0x10, 0x20, lastByte};
    std::memcpy(i.record.hardwareAddress, mac, 6);
    i.record.description = std::move(description);
    return i;
}

class AdapterTableTest : public ::testing::Test {
protected:
    pingwerk::testing::FakeIcmp icmp_;
    FakeCards cards_{icmp_.api()};
    AdapterTable table_;
};

TEST_F(AdapterTableTest, LoopbackNeverEntersAndRowsAreFoundByIndex)
{
    FakeInterface loopback = Interface(1, 0, "lo (loopback)");
    std::memset(loopback.record.hardwareAddress, 0, 6);
    loopback.addresses = {{Ip("127.0.0.1"), 1, Ip("255.0.0.0")}};
    cards_.interfaces = {loopback, Interface(2, 1, "eth0 (e1000)"), Interface(3, 2, std::string(80, 'x'))};
    cards_.interfaces[1].addresses = {{Ip("10.0.0.5"), 2, Ip("255.255.255.0")},
                                      {Ip("10.0.9.9"), 2, Ip("255.255.0.0")}};
    ASSERT_EQ(QueryAdapters(table_, cards_.services().source), 0);
    ASSERT_EQ(table_.count, 2u);
    EXPECT_STREQ(table_.rows[0].description, "eth0 (e1000)");
    EXPECT_EQ(std::strlen(table_.rows[1].description), kDescriptionLimit);
    // The first address of an interface is its own; later ones are secondary.
    EXPECT_EQ(table_.rows[0].address, Ip("10.0.0.5"));
    EXPECT_EQ(table_.rows[0].netmask, Ip("255.255.255.0"));

    // A refresh keeps the rows where they are and shows a lost address as none.
    cards_.interfaces[1].addresses.clear();
    ASSERT_EQ(QueryAdapters(table_, cards_.services().source), 0);
    ASSERT_EQ(table_.count, 2u);
    EXPECT_EQ(table_.rows[0].address, 0u);
    EXPECT_EQ(table_.FindByIndex(3), &table_.rows[1]);
    EXPECT_EQ(table_.FindByIndex(1), nullptr);
}

TEST_F(AdapterTableTest, AtMostTenRows)
{
    for (uint32_t i = 1; i <= 12; ++i)
        cards_.interfaces.push_back(Interface(i, static_cast<uint8_t>(i), "eth" + std::to_string(i)));
    ASSERT_EQ(QueryAdapters(table_, cards_.services().source), 0);
    EXPECT_EQ(table_.count, kMaxAdapters);
    EXPECT_EQ(table_.notListed, 2u); // the two that found no row are counted
    // Counted afresh on each refresh, not added up.
    ASSERT_EQ(QueryAdapters(table_, cards_.services().source), 0);
    EXPECT_EQ(table_.notListed, 2u);
    cards_.interfaces.resize(11);
    ASSERT_EQ(QueryAdapters(table_, cards_.services().source), 0);
    EXPECT_EQ(table_.notListed, 1u);
    cards_.interfaces.resize(10);
    ASSERT_EQ(QueryAdapters(table_, cards_.services().source), 0);
    EXPECT_EQ(table_.notListed, 0u);
}

TEST_F(AdapterTableTest, MissingStackLeavesTheTableEmpty)
{
    cards_.interfaces = {Interface(2, 1, "eth0")};
    cards_.stackMissing = true;
    EXPECT_EQ(QueryAdapters(table_, cards_.services().source), -1);
    EXPECT_EQ(table_.count, 0u);
}

TEST_F(AdapterTableTest, DhcpMarksAndServer)
{
    cards_.interfaces = {Interface(2, 1, "a"), Interface(3, 2, "b"), Interface(4, 3, "c"), Interface(5, 4, "d")};
    cards_.interfaces[1].dhcpManaged = true; // managed, no lease
    cards_.interfaces[2].dhcpManaged = true;
    cards_.interfaces[2].leaseAddress = Ip("10.0.0.50");
    cards_.interfaces[2].leaseServer = Ip("10.0.0.1");
    cards_.interfaces[3].dhcpManaged = true;
    cards_.interfaces[3].leaseAddress = 0xFFFFFFFFu; // no lease either
    ASSERT_EQ(QueryAdapters(table_, cards_.services().source), 0);
    ASSERT_EQ(QueryDhcp(table_, cards_.services().source), 0);
    EXPECT_EQ(table_.rows[0].dhcpFlags, 0u);
    EXPECT_EQ(table_.rows[1].dhcpFlags, kDhcpManaged);
    EXPECT_EQ(table_.rows[2].dhcpFlags, kDhcpManaged | kDhcpLeased);
    EXPECT_EQ(table_.rows[2].dhcpServer, Ip("10.0.0.1"));
    EXPECT_EQ(table_.rows[3].dhcpFlags, kDhcpManaged);

    // Released: no marks of a lease and no server any more.
    cards_.interfaces[2].leaseAddress = 0;
    ASSERT_EQ(QueryDhcp(table_, cards_.services().source), 0);
    EXPECT_EQ(table_.rows[2].dhcpFlags, kDhcpManaged);
    EXPECT_EQ(table_.rows[2].dhcpServer, 0u);

    cards_.dhcpMissing = true;
    EXPECT_EQ(QueryDhcp(table_, cards_.services().source), -1);
    EXPECT_EQ(table_.rows[1].dhcpFlags, 0u);
}

} // namespace
} // namespace pingwerk
