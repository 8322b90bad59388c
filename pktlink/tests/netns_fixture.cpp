// netns_fixture.cpp - making and removing the namespace pair.
#include "netns_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status == 0;
}

VethPair::VethPair() {
    const std::string id = std::to_string(::getpid());
    nsA = "zsnA" + id;
    nsB = "zsnB" + id;
    ifA = "zsa" + id;
    ifB = "zsb" + id;
    const std::string steps[] = {
        "ip netns add " + nsA,
        "ip netns add " + nsB,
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
        "ip -n " + nsA + " link set lo up",
        "ip -n " + nsB + " link set lo up",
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

VethPair::~VethPair() {
    Leave();
    // Deleting the namespaces removes the veth pair with them.
    Shell("ip netns del " + nsA);
    Shell("ip netns del " + nsB);
}

bool VethPair::EnterB() {
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + nsB).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = home_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) ::close(target);
    return entered;
}

void VethPair::Leave() {
    if (home_ < 0) return;
    ::setns(home_, CLONE_NEWNET);
    ::close(home_);
    home_ = -1;
}

void VethPair::InA(const std::function<void()> &fn) {
    std::thread worker([&] {
        const int target = ::open(("/run/netns/" + nsA).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entered = target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0) ::close(target);
        if (!entered) {
            ADD_FAILURE() << "cannot enter " << nsA;
            return;
        }
        fn();
    });
    worker.join();
}

} // namespace pktlink::testing
