// lease_file_test.cpp - reading dhclient's lease files and the status an
// interface gets from them.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "dhcp_client.h"
#include "lease_file.h"

namespace pingwerk::dhcp {
namespace {

uint32_t Ip(const char *text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

constexpr const char *kFile = R"(default-duid "\000\001\000\001";
lease {
  interface "vcli";
  fixed-address 10.66.0.50;
  option subnet-mask 255.255.255.0;
  option dhcp-lease-time 120;
  option dhcp-server-identifier 10.66.0.1;
  option domain-name "odd;name{}"; # a comment with ; and }
  renew 4 2026/12/24 22:49:10;
  expire 4 2026/12/24 22:50:10;
}
lease {
  interface "eth0";
  fixed-address 192.168.1.7;
  expire epoch 1800000000; # the comment
}
lease {
  fixed-address 10.1.1.1;
  interface "noaddress";
}
lease {
  interface "vcli";
  fixed-address 10.66.0.51;
  option dhcp-server-identifier 10.66.0.1;
  expire never;
}
lease {
  interface "cut";
  fixed-address 10.9.9.9;
)";

TEST(LeaseFileTest, ReadsLeasesInFileOrder)
{
    const auto leases = ParseLeaseFile(kFile);
    ASSERT_EQ(leases.size(), 4u);
    EXPECT_EQ(leases[0].interfaceName, "vcli");
    EXPECT_EQ(leases[0].address, Ip("10.66.0.50"));
    EXPECT_EQ(leases[0].server, Ip("10.66.0.1"));
    EXPECT_EQ(leases[0].expires, 1798152610); // 2026-12-24 22:50:10 UTC
    EXPECT_EQ(leases[1].interfaceName, "eth0");
    EXPECT_EQ(leases[1].server, 0u);
    EXPECT_EQ(leases[1].expires, 1800000000);
    EXPECT_EQ(leases[2].interfaceName, "noaddress");
    EXPECT_EQ(leases[3].expires, kNeverExpires);
}

TEST(LeaseFileTest, GarbageGivesNoLeases)
{
    for (const char *text : {"", "lease", "lease {", "}}}{{{", "lease { interface \"x", "\"\"\";;;"})
        EXPECT_TRUE(ParseLeaseFile(text).empty()) << text;
}

TEST(LeaseFileTest, StatusOfAnInterface)
{
    const auto leases = ParseLeaseFile(kFile);
    const int64_t before = 1798152000, after = 1800000001;
    struct Case {
        const char *what;
        const char *interfaceName;
        std::vector<uint32_t> addresses;
        int64_t now;
        bool managed, leased;
        uint32_t server;
    };
    const Case cases[] = {
        {"latest lease held", "vcli", {Ip("10.66.0.51")}, after, true, true, Ip("10.66.0.1")},
        {"older address only", "vcli", {Ip("10.66.0.50")}, before, true, false, 0},
        {"address gone (released)", "vcli", {}, before, true, false, 0},
        {"unexpired", "eth0", {Ip("192.168.1.7")}, before, true, true, 0},
        {"expired", "eth0", {Ip("192.168.1.7")}, after, true, false, 0},
        {"never on record", "veth9", {Ip("10.0.0.1")}, before, false, false, 0},
    };
    for (const Case &c : cases) {
        const DhcpStatus status = StatusOf(leases, c.interfaceName, c.addresses, c.now);
        EXPECT_EQ(status.managed, c.managed) << c.what;
        EXPECT_EQ(status.leased, c.leased) << c.what;
        EXPECT_EQ(status.server, c.server) << c.what;
        EXPECT_EQ(status.address != 0, c.leased) << c.what;
    }
}

} // namespace
} // namespace pingwerk::dhcp
