// netns_fixture.cpp - making and removing the namespace pair.
#include "netns_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace pktlink::testing {
namespace {

std::string MacText(const sniffer::testing::Mac &m) {
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

std::string IpText(const sniffer::testing::Ip &ip) {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

} // namespace

bool VethPair::Shell(const std::string &command) {
    return zephrane::testing::RunCommand({"sh", "-c", command}) == 0;
}

VethPair::VethPair()
    : a_(std::make_unique<zephrane::testing::Netns>("zsnA")), b_(std::make_unique<zephrane::testing::Netns>("zsnB")) {
    const std::string id = std::to_string(::getpid());
    nsA = a_->name();
    nsB = b_->name();
    ifA = "zsa" + id;
    ifB = "zsb" + id;
    if (!a_->ok() || !b_->ok()) {
        ADD_FAILURE() << "cannot make the namespaces " << nsA << " and " << nsB;
        return;
    }
    const std::string steps[] = {
        // Before the links exist, so that they never get IPv6.
        "ip netns exec " + nsA + " sysctl -qw net.ipv6.conf.default.disable_ipv6=1 net.ipv6.conf.all.disable_ipv6=1",
        "ip netns exec " + nsB + " sysctl -qw net.ipv6.conf.default.disable_ipv6=1 net.ipv6.conf.all.disable_ipv6=1",
        "ip link add " + ifA + " netns " + nsA + " type veth peer name " + ifB + " netns " + nsB,
        "ip -n " + nsA + " link set " + ifA + " address " + MacText(macA),
        "ip -n " + nsB + " link set " + ifB + " address " + MacText(macB),
        "ip netns exec " + nsA + " ethtool -K " + ifA + " tx off tso off gso off gro off",
        "ip netns exec " + nsB + " ethtool -K " + ifB + " tx off tso off gso off gro off",
        "ip -n " + nsA + " addr add " + IpText(ipA) + "/24 dev " + ifA,
        "ip -n " + nsB + " addr add " + IpText(ipB) + "/24 dev " + ifB,
        "ip -n " + nsA + " neigh replace " + IpText(ipB) + " lladdr " + MacText(macB) + " dev " + ifA + " nud permanent",
        "ip -n " + nsB + " neigh replace " + IpText(ipA) + " lladdr " + MacText(macA) + " dev " + ifB + " nud permanent",
        "ip -n " + nsA + " link set " + ifA + " up",
        "ip -n " + nsB + " link set " + ifB + " up",
    };
    for (const std::string &step : steps) {
        if (!Shell(step)) {
            ADD_FAILURE() << "namespace setup failed: " << step;
            return;
        }
    }
    ok_ = true;
}

// Leaving B and deleting the namespaces (with the veth pair in them) is the
// lab's own end.
VethPair::~VethPair() = default;

bool VethPair::EnterB() { return b_->Enter(); }

void VethPair::Leave() { b_->Leave(); }

void VethPair::InA(const std::function<void()> &fn) {
    std::thread worker([&] {
        if (!a_->Enter()) {
            ADD_FAILURE() << "cannot enter " << nsA;
            return;
        }
        fn();
        a_->Leave();
    });
    worker.join();
}

} // namespace pktlink::testing
