// rtnetlink_test.cpp - the netlink layer against a veth pair in a network
// namespace of the test's own: links and addresses read, an address set and
// read back, the default gateway, and the refusal without CAP_NET_ADMIN.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "netns_lab.h"
#include "rtnetlink.h"

namespace pingwerk::netlink {
namespace {

using zephrane::testing::Netns;
using zephrane::testing::NetnsUnavailableReason;
using zephrane::testing::RunCommand;

uint32_t Ip(const char *text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

class NetlinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = NetnsUnavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        ns_ = std::make_unique<Netns>("nl");
        ASSERT_TRUE(ns_->ok());
        ASSERT_EQ(Ip_("link", "add", "va", "address", "02:11:22:33:44:55", "type", "veth", "peer", "name", "vb"), 0);
        ASSERT_EQ(Ip_("link", "set", "va", "up"), 0);
        ASSERT_EQ(Ip_("link", "set", "vb", "up"), 0);
        ASSERT_EQ(Ip_("addr", "add", "10.77.1.2/24", "dev", "va"), 0);
        ASSERT_TRUE(ns_->Enter());
    }
    void TearDown() override
    {
        if (ns_)
            ns_->Leave();
    }
    template <typename... Args>
    int Ip_(Args... args)
    {
        return RunCommand({"ip", "-n", ns_->name(), args...});
    }
    std::string IpOutput(std::vector<std::string> args)
    {
        std::vector<std::string> argv = {"ip", "-n", ns_->name()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string output;
        RunCommand(argv, &output);
        return output;
    }
    int Index(const char *name) { return static_cast<int>(if_nametoindex(name)); }

    std::unique_ptr<Netns> ns_;
};

TEST_F(NetlinkTest, ListsLinksWithHardwareAddressAndKind)
{
    std::vector<Link> links;
    ASSERT_EQ(ListLinks(links), 0);
    const Link *va = nullptr, *lo = nullptr;
    for (const Link &link : links) {
        if (link.name == "va")
            va = &link;
        if (link.name == "lo")
            lo = &link;
    }
    ASSERT_NE(va, nullptr);
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(va->index, Index("va"));
    EXPECT_TRUE(va->hasEthernetAddress);
    const uint8_t expected[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(std::memcmp(va->hardwareAddress, expected, 6), 0);
    EXPECT_EQ(va->kind, "veth");
    EXPECT_EQ(DriverName("va"), "veth");
    // The loopback reports an all-zero hardware address.
    EXPECT_TRUE(lo->flags & IFF_LOOPBACK);
    const uint8_t zero[6] = {};
    EXPECT_EQ(std::memcmp(lo->hardwareAddress, zero, 6), 0);
}

TEST_F(NetlinkTest, ListsAddressesWithMasks)
{
    std::vector<Address> addresses;
    ASSERT_EQ(ListAddresses(addresses), 0);
    bool found = false;
    for (const Address &a : addresses) {
        if (a.index == Index("va")) {
            EXPECT_EQ(a.address, Ip("10.77.1.2"));
            EXPECT_EQ(a.mask, Ip("255.255.255.0"));
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(NetlinkTest, SetAddressReplacesTheOldOneAndReadsBack)
{
    ASSERT_EQ(Ip_("addr", "add", "10.77.9.9/16", "dev", "va"), 0);
    ASSERT_EQ(SetInterfaceAddress(Index("va"), Ip("10.88.0.5"), Ip("255.255.0.0")), 0);
    const std::string shown = IpOutput({"-4", "-o", "addr", "show", "dev", "va"});
    EXPECT_NE(shown.find("10.88.0.5/16"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("10.77."), std::string::npos) << shown;

    // Setting the same address again keeps it.
    ASSERT_EQ(SetInterfaceAddress(Index("va"), Ip("10.88.0.5"), Ip("255.255.0.0")), 0);
    std::vector<Address> addresses;
    ASSERT_EQ(ListAddresses(addresses), 0);
    int onVa = 0;
    for (const Address &a : addresses)
        onVa += a.index == Index("va");
    EXPECT_EQ(onVa, 1);

    // Address 0 removes it; a mask with a hole is refused.
    EXPECT_EQ(SetInterfaceAddress(Index("va"), Ip("10.88.0.6"), Ip("255.0.255.0")), -EINVAL);
    ASSERT_EQ(SetInterfaceAddress(Index("va"), 0, Ip("255.0.0.0")), 0);
    EXPECT_EQ(IpOutput({"-4", "-o", "addr", "show", "dev", "va"}), "");
}

TEST_F(NetlinkTest, DefaultGatewayOfTheInterface)
{
    uint32_t gateway = 1;
    EXPECT_EQ(DefaultGateway(Index("va"), gateway), -ENOENT);
    EXPECT_EQ(gateway, 0u);
    ASSERT_EQ(Ip_("route", "add", "default", "via", "10.77.1.1", "dev", "va"), 0);
    ASSERT_EQ(DefaultGateway(Index("va"), gateway), 0);
    EXPECT_EQ(gateway, Ip("10.77.1.1"));
    EXPECT_EQ(DefaultGateway(Index("vb"), gateway), -ENOENT);
}

TEST_F(NetlinkTest, SetAddressWithoutNetAdminIsRefused)
{
    int result = 0;
    const std::string ns = ns_->name();
    // Capabilities belong to the thread: this one drops CAP_NET_ADMIN alone.
    std::thread worker([&result, ns] {
        const int target = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (target < 0 || ::setns(target, CLONE_NEWNET) != 0)
            return;
        ::close(target);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        syscall(SYS_capget, &header, data);
        data[0].effective &= ~(1u << CAP_NET_ADMIN);
        syscall(SYS_capset, &header, data);
        result = SetInterfaceAddress(static_cast<int>(if_nametoindex("va")), Ip("10.99.0.1"), Ip("255.255.255.0"));
    });
    worker.join();
    EXPECT_EQ(result, -EPERM);
}

} // namespace
} // namespace pingwerk::netlink
