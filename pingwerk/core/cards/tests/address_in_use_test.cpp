// address_in_use_test.cpp - the check before a change: what it sends and
// what each answer means.
#include <gtest/gtest.h>

#include <cstring>

#include "address_in_use.h"
#include "fake_cards.h"
#include "fake_icmp.h"

namespace pingwerk {
namespace {

using pingwerk::testing::FakeIcmp;
using pingwerk::testing::Ip;
using pingwerk::testing::ScriptedAnswer;

TEST(AddressInUseTest, SendsOneProbe)
{
    FakeIcmp icmp;
    icmp.Script({{.replies = 1}});
    uint32_t lastError = 99;
    EXPECT_EQ(IsAddressInUse(icmp.api(), Ip("10.0.0.9"), 4000, lastError), 1);
    EXPECT_EQ(lastError, 0u);
    const auto sent = icmp.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].destination, Ip("10.0.0.9"));
    EXPECT_EQ(std::string(sent[0].data.begin(), sent[0].data.end()), "12345678901234567890");
    EXPECT_EQ(sent[0].replySize, 48u);
    EXPECT_EQ(sent[0].timeout, 4000u);
    EXPECT_EQ(icmp.OpenHandles(), 0);
}

TEST(AddressInUseTest, Answers)
{
    struct Case {
        const char *what;
        ScriptedAnswer answer;
        int inUse;
        uint32_t lastError;
    };
    const Case cases[] = {
        {"reply", {.replies = 1}, 1, 0},
        {"time-out", {.replies = 0, .status = IP_REQ_TIMED_OUT}, 0, 0},
        {"a router: host unreachable", {.replies = 1, .status = IP_DEST_HOST_UNREACHABLE, .address = Ip("10.0.0.1")},
         1, IP_DEST_HOST_UNREACHABLE},
        {"send refused: no neighbour", {.replies = 0, .status = IP_DEST_HOST_UNREACHABLE}, 0, 0},
        {"this machine: no neighbour", {.replies = 1, .status = IP_DEST_HOST_UNREACHABLE, .address = Ip("10.0.0.5")},
         0, 0},
        {"net unreachable", {.replies = 0, .status = IP_DEST_NET_UNREACHABLE}, 1, IP_DEST_NET_UNREACHABLE},
        {"general failure", {.replies = 0, .status = IP_GENERAL_FAILURE}, 1, IP_GENERAL_FAILURE},
    };
    for (const Case &c : cases) {
        FakeIcmp icmp;
        icmp.Script({c.answer});
        uint32_t lastError = 99;
        const uint32_t own[] = {Ip("192.168.7.1"), Ip("10.0.0.5")};
        EXPECT_EQ(IsAddressInUse(icmp.api(), Ip("10.0.0.9"), 4000, lastError, own), c.inUse) << c.what;
        EXPECT_EQ(lastError, c.lastError) << c.what;
    }
}

// This machine's own report that no neighbour answered: a reply area with
// host-unreachable and no sender, as the system's layer fills it.
TEST(AddressInUseTest, OwnHostUnreachableMeansFree)
{
    static int handle;
    const IcmpApi local{
        nullptr, [](void *, uint32_t *) { return reinterpret_cast<IcmpHandle>(&handle); },
        [](void *, IcmpHandle, uint32_t, const void *, uint16_t, const IpOptions *, void *area, uint32_t,
           uint32_t, uint32_t *error) -> uint32_t {
            IcmpEchoReply reply{};
            reply.status = IP_DEST_HOST_UNREACHABLE;
            std::memcpy(area, &reply, sizeof reply);
            *error = 0;
            return 1;
        },
        [](void *, IcmpHandle) {}};
    uint32_t lastError = 99;
    EXPECT_EQ(IsAddressInUse(local, Ip("10.0.0.9"), 4000, lastError), 0);
    EXPECT_EQ(lastError, 0u);
}

TEST(AddressInUseTest, NoHandleMeansFree)
{
    FakeIcmp icmp;
    icmp.FailCreate(kIcmpSocketsNotAllowed);
    uint32_t lastError = 99;
    EXPECT_EQ(IsAddressInUse(icmp.api(), Ip("10.0.0.9"), 4000, lastError), 0);
    EXPECT_EQ(lastError, 0u);
    EXPECT_TRUE(icmp.Sent().empty());
}

} // namespace
} // namespace pingwerk
