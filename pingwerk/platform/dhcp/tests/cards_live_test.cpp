// cards_live_test.cpp - Card Info and Change IP address from the command
// line against real interfaces in namespaces of the test's own: a static
// card (gateway, an answering address refused, addresses no host may have
// refused, a free one set and stored, no CAP_NET_ADMIN), and a card leased by dhclient from dnsmasq (the DHCP
// server shown, back to DHCP, a static address replacing the lease).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "veth_lab.h"
#include "zephrane/registry.h"

namespace pingwerk::dhcp {
namespace {

using zephrane::testing::ChildProcess;
using zephrane::testing::RunCommand;
using zephrane::testing::TempDir;
using pingwerk::testing::PingwerkProgram;
using pingwerk::testing::VethLab;

constexpr const char *kClientMac = "00:00:5a:11:22:33";

class CardsLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = pingwerk::testing::LiveTestUnavailable({"dnsmasq", "dhclient", "setpriv"});
            !why.empty())
            GTEST_SKIP() << why;
        lab_ = std::make_unique<VethLab>("card", "10.67.0.1/24", "");
        ASSERT_EQ(lab_->error(), "");
        ASSERT_EQ(RunCommand(lab_->InClient({"ip", "link", "set", VethLab::kClientLink, "address", kClientMac})), 0);
        for (const char *sub : {"leases", "run"})
            RunCommand({"mkdir", "-p", dir_.path() + "/" + sub});
        std::ofstream(dir_.path() + "/resolv.conf") << "# private to the test\n";
        setenv("ZEPHRANE_DHCP_LEASE_DIR", (dir_.path() + "/leases").c_str(), 1);
        setenv("ZEPHRANE_DHCP_RUN_DIR", (dir_.path() + "/run").c_str(), 1);
        setenv("ZEPHRANE_REGISTRY", (dir_.path() + "/registry.db").c_str(), 1);
    }
    void TearDown() override
    {
        // dhclient stays in the background after a lease: end it by its pid file.
        std::ifstream pidFile(dir_.path() + "/run/dhclient.vcli.pid");
        if (pid_t pid = 0; pidFile >> pid && pid > 0)
            ::kill(pid, SIGTERM);
        dnsmasq_.Stop(SIGTERM, 5000);
        for (const char *name : {"ZEPHRANE_DHCP_LEASE_DIR", "ZEPHRANE_DHCP_RUN_DIR", "ZEPHRANE_REGISTRY"})
            unsetenv(name);
    }
    // A command in the client namespace, in a mount namespace of its own in
    // which /etc/resolv.conf is the test's (dhclient-script may rewrite it).
    std::string InClient(std::vector<std::string> argv, int *exit = nullptr, int limitMs = 60000)
    {
        std::vector<std::string> wrapped = {"unshare", "-m", "--propagation", "private", "sh", "-c",
                                            "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
                                            dir_.path() + "/resolv.conf"};
        wrapped.insert(wrapped.end(), argv.begin(), argv.end());
        std::string output;
        const int code = RunCommand(lab_->InClient(wrapped), &output, limitMs);
        if (exit)
            *exit = code;
        return output;
    }
    std::string Pingwerk(std::vector<std::string> args, int *exit = nullptr)
    {
        args.insert(args.begin(), PingwerkProgram());
        return InClient(args, exit);
    }
    std::string ClientAddresses()
    {
        std::string output;
        RunCommand(lab_->InClient({"ip", "-4", "-o", "addr", "show", "dev", VethLab::kClientLink}), &output);
        return output;
    }
    void StartDhcpServer()
    {
        const std::string d = dir_.path();
        ASSERT_TRUE(dnsmasq_.Start(lab_->InServer(
            {"dnsmasq", "-k", "--conf-file=/dev/null", "--port=0", "--interface=" + std::string(VethLab::kServerLink),
             "--bind-interfaces", "--dhcp-range=10.67.0.50,10.67.0.60,2m", "--dhcp-leasefile=" + d + "/dnsmasq.leases",
             "--pid-file=" + d + "/dnsmasq.pid"})));
    }

    // The server starts and the machine's DHCP client takes a lease, as it
    // would at start-up.
    void TakeLease()
    {
        StartDhcpServer();
        const std::string d = dir_.path();
        int exit = -1;
        const std::string out = InClient({"dhclient", "-1", "-lf", d + "/leases/dhclient.vcli.leases", "-pf",
                                          d + "/run/dhclient.vcli.pid", VethLab::kClientLink},
                                         &exit);
        ASSERT_EQ(exit, 0) << out;
        ASSERT_NE(ClientAddresses().find("inet 10.67.0.5"), std::string::npos) << ClientAddresses();
    }

    TempDir dir_;
    std::unique_ptr<VethLab> lab_;
    ChildProcess dnsmasq_;
};

TEST_F(CardsLiveTest, StaticCard)
{
    ASSERT_EQ(RunCommand(lab_->InClient({"ip", "addr", "add", "10.67.0.2/24", "dev", VethLab::kClientLink})), 0);
    ASSERT_EQ(RunCommand(lab_->InClient({"ip", "route", "add", "default", "via", "10.67.0.1"})), 0);
    int exit = -1;
    const std::string cards = Pingwerk({"--cards"}, &exit);
    EXPECT_EQ(exit, 0) << cards;
    EXPECT_EQ(cards, "Card: vcli (veth)\n"
                     "  IP and netmask: 10.67.0.2 255.255.255.0\n"
                     "  MAC address: 00-00-5A-11-22-33\n"
                     "  Manufacturer: SK\n"
                     "  DHCP server: 0.0.0.0\n"
                     "  Gateway: 10.67.0.1\n");

    // The server's address answers: refused, nothing changed.
    std::string out = Pingwerk({"--change-ip", "vcli", "10.67.0.1", "255.255.255.0"}, &exit);
    EXPECT_EQ(exit, 1);
    EXPECT_NE(out.find("Pinging ...\nReply received, can't change number\n"), std::string::npos) << out;
    EXPECT_NE(ClientAddresses().find("10.67.0.2/24"), std::string::npos);

    // Addresses no card may have: refused with a message, nothing changed.
    struct Refused {
        const char *address, *mask, *status;
    };
    const Refused refused[] = {
        {"999.93.0.9", "255.255.255.0", "Invalid IP number: each part must be 0 to 255\n"},
        {"231.93.0.9", "255.255.255.0", "Invalid IP number: 231.93.0.9 is not a unicast host address\n"},
        {"127.0.0.9", "255.0.0.0", "Invalid IP number: 127.0.0.9 is not a unicast host address\n"},
        {"10.67.0.255", "255.255.255.0", "Invalid IP number: 10.67.0.255 is not a unicast host address\n"},
    };
    for (const Refused &r : refused) {
        out = Pingwerk({"--change-ip", "vcli", r.address, r.mask, "--no-ping"}, &exit);
        EXPECT_EQ(exit, 1) << r.address;
        EXPECT_NE(out.find(r.status), std::string::npos) << out;
        const std::string addresses = ClientAddresses();
        EXPECT_NE(addresses.find("10.67.0.2/24"), std::string::npos) << r.address << ": " << addresses;
        EXPECT_EQ(addresses.find(std::string(r.address) + "/"), std::string::npos) << r.address << ": " << addresses;
    }

    // A card without a DHCP client cannot go back to DHCP.
    out = Pingwerk({"--change-ip", "vcli", "--dhcp"}, &exit);
    EXPECT_NE(out.find("Card: vcli (veth) \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Card is not managed by a DHCP server\n"), std::string::npos) << out;

    // Nobody has .9: set, and the typed texts kept.
    out = Pingwerk({"--change-ip", "vcli", "10.67.0.9", "255.255.0.0"}, &exit);
    EXPECT_EQ(exit, 0) << out;
    EXPECT_NE(out.find("IP change succesful\nIP and netmask: 10.67.0.9 255.255.0.0\n"), std::string::npos) << out;
    const std::string addresses = ClientAddresses();
    EXPECT_NE(addresses.find("10.67.0.9/16"), std::string::npos) << addresses;
    EXPECT_EQ(addresses.find("10.67.0.2/"), std::string::npos) << addresses;
    zephrane::registry::UseDatabase(dir_.path() + "/registry.db");
    char stored[32];
    const char *key = "HKLM\\SOFTWARE\\Zephrane\\Apps\\PINGWERK\\NetTrans\\vcli";
    ASSERT_EQ(zephrane::registry::RegReadString(key, "IPAddress", nullptr, stored, sizeof stored), 0);
    EXPECT_STREQ(stored, "10.67.0.9");
    ASSERT_EQ(zephrane::registry::RegReadString(key, "IPMask", nullptr, stored, sizeof stored), 0);
    EXPECT_STREQ(stored, "255.255.0.0");
    zephrane::registry::UseDatabase("");

    // Without CAP_NET_ADMIN the change fails and says why.
    out = InClient({"setpriv", "--bounding-set", "-net_admin", "--inh-caps", "-net_admin", PingwerkProgram(),
                    "--change-ip", "vcli", "10.67.0.10", "255.255.0.0", "--no-ping"},
                   &exit);
    EXPECT_EQ(exit, 1);
    EXPECT_NE(out.find("IP change failed: not permitted (needs CAP_NET_ADMIN)\n"), std::string::npos) << out;
    EXPECT_NE(ClientAddresses().find("10.67.0.9/16"), std::string::npos);
}

TEST_F(CardsLiveTest, MoreAdaptersThanTheListHolds)
{
    // vcli and five veth pairs: eleven adapters, one more than the list holds.
    for (int pair = 0; pair < 5; ++pair)
        ASSERT_EQ(RunCommand(lab_->InClient({"ip", "link", "add", "vx" + std::to_string(pair), "type", "veth", "peer",
                                             "name", "vy" + std::to_string(pair)})),
                  0);
    int exit = -1;
    const std::string cards = Pingwerk({"--cards"}, &exit);
    EXPECT_EQ(exit, 0) << cards;
    size_t listed = 0;
    for (size_t at = cards.find("Card: "); at != std::string::npos; at = cards.find("Card: ", at + 1))
        ++listed;
    EXPECT_EQ(listed, 10u) << cards; // as many as the list holds
    const std::string last = "\n\n1 more adapter is not listed (the list holds 10)\n";
    EXPECT_TRUE(cards.ends_with(last)) << cards;
}

TEST_F(CardsLiveTest, LeasedCard)
{
    ASSERT_NO_FATAL_FAILURE(TakeLease());
    int exit = -1;
    std::string out = Pingwerk({"--cards"}, &exit);
    EXPECT_NE(out.find("  IP and netmask: 10.67.0.5"), std::string::npos) << out;
    EXPECT_NE(out.find("  DHCP server: 10.67.0.1\n"), std::string::npos) << out;

    // Back to DHCP: the lease is given back and taken again.
    out = Pingwerk({"--change-ip", "vcli", "--dhcp"}, &exit);
    EXPECT_EQ(exit, 0) << out;
    EXPECT_NE(out.find("Card: vcli (veth) **\n"), std::string::npos) << out;
    EXPECT_NE(out.find("IP change succesful\nIP and netmask: 10.67.0.5"), std::string::npos) << out;

    // A static address replaces the lease: the card stays managed, without a lease.
    out = Pingwerk({"--change-ip", "vcli", "10.67.0.20", "255.255.255.0"}, &exit);
    EXPECT_EQ(exit, 0) << out;
    EXPECT_NE(out.find("IP change succesful\nIP and netmask: 10.67.0.20 255.255.255.0\n"), std::string::npos) << out;
    out = Pingwerk({"--cards"}, &exit);
    EXPECT_NE(out.find("  IP and netmask: 10.67.0.20 255.255.255.0\n  MAC address: 00-00-5A-11-22-33\n"
                       "  Manufacturer: SK\n  DHCP server: 0.0.0.0\n"),
              std::string::npos)
        << out;

    // And back to DHCP from the static address.
    out = Pingwerk({"--change-ip", "vcli", "--dhcp"}, &exit);
    EXPECT_EQ(exit, 0) << out;
    EXPECT_NE(out.find("Card: vcli (veth) *\n"), std::string::npos) << out;
    EXPECT_NE(out.find("IP change succesful\nIP and netmask: 10.67.0.5"), std::string::npos) << out;
    EXPECT_EQ(ClientAddresses().find("10.67.0.20/"), std::string::npos);
}

TEST_F(CardsLiveTest, RenewalThatTimesOutStaysFailed)
{
    ASSERT_NO_FATAL_FAILURE(TakeLease());
    const std::string d = dir_.path();

    // The server goes away: the lease is given back, the renewal finds
    // nobody within its time limit and fails. The output goes to a file, so
    // that the test goes on as soon as pingwerk ends, whatever it left behind.
    dnsmasq_.Stop(SIGTERM, 5000);
    const std::string out = InClient({"sh", "-c", "\"$0\" --change-ip vcli --dhcp >\"$1\" 2>&1; echo $?",
                                      PingwerkProgram(), d + "/change.out"});
    EXPECT_EQ(out, "1\n");
    std::ostringstream change;
    change << std::ifstream(d + "/change.out").rdbuf();
    EXPECT_NE(change.str().find("IP change failed\n"), std::string::npos) << change.str();

    // It comes back: nothing the failed renewal started may take a lease now.
    StartDhcpServer();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    std::string addresses;
    while (std::chrono::steady_clock::now() < deadline) {
        addresses = ClientAddresses();
        if (addresses.find("inet 10.67.0.") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(addresses.find("inet 10.67.0."), std::string::npos) << "an address came after the failure: " << addresses;
}

} // namespace
} // namespace pingwerk::dhcp
