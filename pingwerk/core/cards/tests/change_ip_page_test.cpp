// change_ip_page_test.cpp - the Change IP address page over a played
// machine: the card fields, each status text, the check before a change,
// leases released and renewed, and the texts stored after a change.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "card_info_page.h"
#include "change_ip_page.h"
#include "fake_cards.h"
#include "fake_icmp.h"
#include "address.h"

namespace pingwerk {
namespace {

using pingwerk::testing::FakeCards;
using pingwerk::testing::FakeIcmp;
using pingwerk::testing::FakeInterface;
using pingwerk::testing::Ip;
using pingwerk::testing::ScriptedAnswer;

constexpr uint32_t kStatic = 2, kLeased = 3;

class ChangeIpPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeInterface plain;
        plain.record.index = kStatic;
        const uint8_t mac[6] = {0x00, 0x00, 0x5A, 0x01, 0x02, 0x03};
        std::memcpy(plain.record.hardwareAddress, mac, 6);
        plain.record.description = "eth0 (e1000)";
        plain.addresses = {{Ip("10.0.0.5"), kStatic, Ip("255.255.255.0")}};
        plain.bindingName = "eth0";
        plain.gateway = "10.0.0.1";
        FakeInterface leased = plain;
        leased.record.index = kLeased;
        leased.record.hardwareAddress[5] = 4;
        leased.record.description = "eth1 (e1000)";
        leased.addresses = {{Ip("10.1.0.50"), kLeased, Ip("255.255.0.0")}};
        leased.bindingName = "eth1";
        leased.dhcpManaged = true;
        leased.leaseAddress = Ip("10.1.0.50");
        leased.leaseServer = Ip("10.1.0.1");
        cards_.interfaces = {plain, leased};
        QueryAdapters(table_, cards_.services().source);
        QueryDhcp(table_, cards_.services().source);
        page_.Initialise();
        page_.ShowProgressIn(cards_.progress());
    }
    // Chooses the card whose item begins with the text.
    void Choose(const char *prefix)
    {
        for (size_t i = 0; i < page_.cards().size(); ++i)
            if (page_.cards()[i].starts_with(prefix))
                page_.OnCardSelected(static_cast<int>(i));
    }
    void Type(const char *address, const char *mask)
    {
        page_.OnNewAddressText(address);
        page_.OnNewNetmaskText(mask);
    }

    FakeIcmp icmp_;
    FakeCards cards_{icmp_.api()};
    AdapterTable table_;
    ChangeIpPage page_{table_, cards_.services()};
};

TEST_F(ChangeIpPageTest, ShowsTheChosenCard)
{
    const std::vector<std::string> items = {"eth0 (e1000) ", "eth1 (e1000) **"};
    EXPECT_EQ(page_.cards(), items);
    EXPECT_TRUE(page_.pingFirst());
    Choose("eth0");
    EXPECT_EQ(page_.address(), "10.0.0.5");
    EXPECT_EQ(page_.netmask(), "255.255.255.0");
    EXPECT_EQ(page_.status(), "");
    EXPECT_FALSE(page_.dhcpEnabled()); // no DHCP for this card
    Choose("eth1");
    EXPECT_TRUE(page_.dhcpEnabled());
    page_.OnDhcpChecked(true);
    EXPECT_FALSE(page_.newBoxesEnabled());
}

TEST_F(ChangeIpPageTest, RefusedBeforeAnythingIsDone)
{
    ChangeIpPage fresh(table_, cards_.services());
    fresh.Initialise();
    fresh.OnChange();
    EXPECT_EQ(fresh.status(), "No card selected");

    struct Case {
        const char *card;
        bool dhcp;
        const char *address, *mask, *status;
    };
    const Case cases[] = {
        {"eth0", true, "", "", "Card is not managed by a DHCP server"},
        {"eth0", false, "", "255.0.0.0", "Invalid IP number"},
        {"eth0", false, "10.0.0.9", "", "Invalid net mask"},
        {"eth0", false, "0.0.0.0", "255.0.0.0", "Invalid IP number"},
        {"eth0", false, "10.0.0.9", "0.0.0.0", "Invalid net mask"},
        // Parts above 255 would be cut to their low 8 bits (231.93.0.9).
        {"eth0", false, "999.93.0.9", "255.255.255.0", "Invalid IP number: each part must be 0 to 255"},
        {"eth0", false, "10.0.0.256", "255.255.255.0", "Invalid IP number: each part must be 0 to 255"},
        {"eth0", false, "10.0.0.9", "255.255.256.0", "Invalid net mask"},
        {"eth0", false, "10.0.0.9", "255.0.255.0", "Invalid net mask"}, // not leading ones
        // Addresses that are no unicast host's.
        {"eth0", false, "0.1.2.3", "255.0.0.0", "Invalid IP number: 0.1.2.3 is not a unicast host address"},
        {"eth0", false, "127.0.0.9", "255.0.0.0", "Invalid IP number: 127.0.0.9 is not a unicast host address"},
        {"eth0", false, "224.0.0.5", "255.255.255.0", "Invalid IP number: 224.0.0.5 is not a unicast host address"},
        {"eth0", false, "239.93.0.9", "255.255.255.0", "Invalid IP number: 239.93.0.9 is not a unicast host address"},
        {"eth0", false, "240.0.0.1", "255.255.255.0", "Invalid IP number: 240.0.0.1 is not a unicast host address"},
        {"eth0", false, "255.255.255.255", "255.255.255.0",
         "Invalid IP number: 255.255.255.255 is not a unicast host address"},
        {"eth0", false, "10.0.0.255", "255.255.255.0", "Invalid IP number: 10.0.0.255 is not a unicast host address"},
        {"eth0", false, "10.0.255.255", "255.255.0.0", "Invalid IP number: 10.0.255.255 is not a unicast host address"},
        {"eth0", false, "loopback.test", "255.0.0.0", "Invalid IP number: 127.0.0.1 is not a unicast host address"},
    };
    // A name that resolves to the loopback is refused as its address is.
    static constexpr NameResolver kResolver{[](const char *) { return Ip("127.0.0.1"); },
                                            [](uint32_t, char *, size_t) { return false; }};
    SetNameResolver(&kResolver);
    for (const Case &c : cases) {
        Choose(c.card);
        page_.OnDhcpChecked(c.dhcp);
        Type(c.address, c.mask);
        page_.OnChange();
        EXPECT_EQ(page_.status(), c.status) << c.address << " " << c.mask;
    }
    SetNameResolver(nullptr);
    EXPECT_TRUE(cards_.calls.empty());
    EXPECT_TRUE(icmp_.Sent().empty());
}

TEST_F(ChangeIpPageTest, HostAddressesAtTheEdgesAreSet)
{
    struct Case {
        const char *address, *mask;
    };
    const Case cases[] = {
        {"10.0.0.255", "255.255.0.0"},     // not the broadcast address of a /16
        {"10.0.0.7", "255.255.255.254"},   // a /31 has none
        {"10.0.0.255", "255.255.255.255"}, // nor has a /32
        {"223.255.255.1", "255.255.255.0"}, // the last of class C
        {"1.0.0.1", "255.0.0.0"},
    };
    page_.OnPingFirstChecked(false);
    for (const Case &c : cases) {
        Choose("eth0");
        Type(c.address, c.mask);
        page_.OnChange();
        EXPECT_EQ(page_.status(), "IP change succesful") << c.address << " " << c.mask;
        EXPECT_EQ(page_.address(), c.address);
    }
}

TEST_F(ChangeIpPageTest, SameAddressIsNotPinged)
{
    Choose("eth0");
    Type("10.0.0.5", "255.255.0.0");
    page_.OnChange();
    EXPECT_TRUE(icmp_.Sent().empty());
    EXPECT_EQ(page_.status(), "IP change succesful");
    EXPECT_EQ(page_.netmask(), "255.255.0.0");
}

TEST_F(ChangeIpPageTest, FreeAddressIsSetAndItsTextsStored)
{
    Choose("eth0");
    Type("10.0.0.9", "255.255.255.0");
    page_.OnChange(); // the fake's ping times out
    ASSERT_EQ(icmp_.Sent().size(), 1u);
    EXPECT_EQ(icmp_.Sent()[0].destination, Ip("10.0.0.9"));
    EXPECT_EQ(cards_.shownStatuses, std::vector<std::string>{"Pinging ..."});
    EXPECT_EQ(page_.status(), "IP change succesful");
    EXPECT_EQ(page_.address(), "10.0.0.9");
    EXPECT_EQ(page_.newAddress(), "");
    ASSERT_EQ(cards_.sets.size(), 1u);
    EXPECT_EQ(cards_.sets[0].interfaceIndex, kStatic);
    EXPECT_EQ(cards_.sets[0].address, Ip("10.0.0.9"));
    EXPECT_EQ(cards_.sets[0].mask, Ip("255.255.255.0"));
    EXPECT_EQ(cards_.stored, std::vector<std::string>{"eth0 10.0.0.9 255.255.255.0"});
}

TEST_F(ChangeIpPageTest, AnsweredAddressIsRefused)
{
    struct Case {
        ScriptedAnswer answer;
        const char *status;
    };
    const Case cases[] = {
        {{.replies = 1}, "Reply received, can't change number"},
        {{.replies = 1, .status = IP_DEST_HOST_UNREACHABLE, .address = Ip("10.0.0.1")},
         "Destination host unreachable, uncheck ping box to change"},
        {{.replies = 0, .status = IP_GENERAL_FAILURE}, "General failure, uncheck ping box to change"},
    };
    for (const Case &c : cases) {
        icmp_.Script({c.answer});
        Choose("eth0");
        Type("10.0.0.7", "255.255.255.0");
        page_.OnChange();
        EXPECT_EQ(page_.status(), c.status);
    }
    EXPECT_TRUE(cards_.calls.empty());

    // Unchecking the box lets the change through without a ping.
    icmp_.Script({{.replies = 1}});
    page_.OnPingFirstChecked(false);
    Type("10.0.0.7", "255.255.255.0");
    page_.OnChange();
    EXPECT_EQ(page_.status(), "IP change succesful");
    EXPECT_EQ(icmp_.Sent().size(), 3u);
}

TEST_F(ChangeIpPageTest, StaticAddressOnALeasedCard)
{
    Choose("eth1");
    Type("10.1.0.77", "255.255.0.0");
    page_.OnChange();
    EXPECT_EQ((std::vector<std::string>{"release 3", "set 3"}), cards_.calls);
    EXPECT_EQ(page_.status(), "IP change succesful");
    // The lease is gone: the item lost its marks and stays selected.
    EXPECT_EQ(page_.cards()[static_cast<size_t>(page_.selectedCard())], "eth1 (e1000) *");
    EXPECT_EQ(cards_.stored, std::vector<std::string>{"eth1 10.1.0.77 255.255.0.0"});
}

TEST_F(ChangeIpPageTest, FailedSetRenewsTheLease)
{
    struct Case {
        int result;
        const char *status;
    };
    const Case cases[] = {{-EINVAL, "IP change failed"},
                          {-EPERM, "IP change failed: not permitted (needs CAP_NET_ADMIN)"}};
    for (const Case &c : cases) {
        cards_.calls.clear();
        cards_.setResult = c.result;
        Choose("eth1");
        page_.OnPingFirstChecked(false);
        Type("10.1.0.77", "255.255.0.0");
        page_.OnChange();
        EXPECT_EQ(page_.status(), c.status);
        EXPECT_EQ((std::vector<std::string>{"release 3", "set 3", "renew 3"}), cards_.calls);
    }
    EXPECT_TRUE(cards_.stored.empty());
}

TEST_F(ChangeIpPageTest, BackToDhcp)
{
    // A leased card gives its lease back and asks again.
    cards_.renewAddress = Ip("10.1.0.60");
    Choose("eth1");
    page_.OnDhcpChecked(true);
    page_.OnChange();
    EXPECT_EQ((std::vector<std::string>{"release 3", "renew 3"}), cards_.calls);
    EXPECT_EQ(page_.status(), "IP change succesful");
    EXPECT_EQ(page_.address(), "10.1.0.60");

    // A managed card with a static address drops it first.
    cards_.calls.clear();
    cards_.Find(kLeased)->leaseAddress = 0;
    cards_.Find(kLeased)->addresses = {{Ip("10.1.0.70"), kLeased, Ip("255.255.0.0")}};
    QueryAdapters(table_, cards_.services().source);
    QueryDhcp(table_, cards_.services().source);
    cards_.renewWorks = false;
    Choose("eth1");
    page_.OnDhcpChecked(true);
    page_.OnChange();
    EXPECT_EQ((std::vector<std::string>{"set 3", "renew 3"}), cards_.calls);
    EXPECT_EQ(cards_.sets.back().address, 0u);
    EXPECT_EQ(page_.status(), "IP change failed");
}

TEST_F(ChangeIpPageTest, ChangeShowsItsStepsInTheStatusBar)
{
    struct Case {
        const char *card;
        bool dhcp;
        const char *address;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"eth1", true, "",
         {"  Changing the address of eth1 (e1000)...", "  Releasing the DHCP lease of eth1 (e1000)...",
          "  Waiting for a DHCP lease for eth1 (e1000)...", kIdleBanner}},
        {"eth0", false, "10.0.0.9",
         {"  Changing the address of eth0 (e1000)...", "  Pinging 10.0.0.9...", "  Setting 10.0.0.9 on eth0 (e1000)...",
          kIdleBanner}},
        {"eth0", false, "300.0.0.9", {"  Changing the address of eth0 (e1000)...", kIdleBanner}}, // refused
    };
    for (const Case &c : cases) {
        StatusLine bar;
        std::vector<std::string> texts;
        bar.SetListener([](void *context, const std::string &text) {
            static_cast<std::vector<std::string> *>(context)->push_back(text);
        }, &texts);
        ChangeProgress progress = cards_.progress();
        progress.statusBar = &bar;
        page_.ShowProgressIn(progress);
        Choose(c.card);
        page_.OnDhcpChecked(c.dhcp);
        Type(c.address, "255.255.255.0");
        ASSERT_TRUE(page_.BeginChange());
        EXPECT_FALSE(bar.Idle()); // the change owns the status bar
        page_.RunChange();
        EXPECT_EQ(page_.status(), ""); // nothing shown before the change has finished
        page_.FinishChange();
        EXPECT_TRUE(bar.Idle());
        EXPECT_EQ(texts, c.texts) << c.card << " " << c.address;
        bar.SetListener(nullptr, nullptr);
    }
}

TEST_F(ChangeIpPageTest, CardInfoFields)
{
    CardInfoPage info(table_, cards_.services());
    const ListSelection selection = info.Initialise();
    EXPECT_EQ(selection.item, 0);
    EXPECT_TRUE(selection.postSelection);
    info.OnCardSelected(1);
    const CardInfoFields &f = info.fields();
    EXPECT_EQ(f.address, "10.1.0.50");
    EXPECT_EQ(f.netmask, "255.255.0.0");
    EXPECT_EQ(f.hardwareAddress, "00-00-5A-01-02-04");
    EXPECT_EQ(f.manufacturer, "SK");
    EXPECT_EQ(f.dhcpServer, "10.1.0.1");
    EXPECT_EQ(f.gateway, "10.0.0.1");

    // Fresh on each choice: a card that lost its lease shows no server.
    cards_.Find(kLeased)->leaseAddress = 0;
    info.OnCardSelected(1);
    EXPECT_EQ(info.fields().dhcpServer, "0.0.0.0");
    cards_.Find(kStatic)->gateway = "";
    info.OnCardSelected(0);
    EXPECT_EQ(info.fields().gateway, "");
}

} // namespace
} // namespace pingwerk
