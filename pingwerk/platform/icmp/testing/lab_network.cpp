// lab_network.cpp - the A - R - B namespaces of the live ICMP tests.
#include "lab_network.h"

#include <filesystem>
#include <fstream>

namespace pingwerk::testing {
namespace {

using zephrane::testing::RunCommand;

bool Run(const std::vector<std::string> &argv) { return RunCommand(argv, nullptr, 20000) == 0; }

bool WriteProc(const std::string &ns, const std::string &path, const std::string &value) {
    return Run({"ip", "netns", "exec", ns, "sh", "-c", "echo '" + value + "' > " + path});
}

} // namespace

std::string LabNetwork::UnavailableReason() { return zephrane::testing::NetnsUnavailableReason(); }

LabNetwork::LabNetwork() {
    if (!a_.ok() || !r_.ok() || !b_.ok()) {
        return;
    }
    const std::string &a = a_.name();
    const std::string &r = r_.name();
    const std::string &b = b_.name();
    // Name lookups in A answer at once: no name server (a refused query),
    // and a hosts file that names the router.
    etcDir_ = "/etc/netns/" + a;
    std::error_code error;
    std::filesystem::create_directories(etcDir_, error);
    std::ofstream(etcDir_ + "/resolv.conf") << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    std::ofstream(etcDir_ + "/hosts") << "127.0.0.1 localhost\n" << kRouterA << " " << kRouterName << "\n";

    ok_ = Run({"ip", "link", "add", "vA", "netns", a, "type", "veth", "peer", "name", "rA", "netns", r}) &&
          Run({"ip", "link", "add", "vB", "netns", b, "type", "veth", "peer", "name", "rB", "netns", r}) &&
          Run({"ip", "-n", a, "addr", "add", std::string(kHostA) + "/24", "dev", "vA"}) &&
          Run({"ip", "-n", r, "addr", "add", std::string(kRouterA) + "/24", "dev", "rA"}) &&
          Run({"ip", "-n", r, "addr", "add", std::string(kRouterB) + "/24", "dev", "rB"}) &&
          Run({"ip", "-n", b, "addr", "add", std::string(kHostB) + "/24", "dev", "vB"}) &&
          Run({"ip", "-n", a, "link", "set", "vA", "up"}) && Run({"ip", "-n", r, "link", "set", "rA", "up"}) &&
          Run({"ip", "-n", r, "link", "set", "rB", "up"}) && Run({"ip", "-n", b, "link", "set", "vB", "up"}) &&
          Run({"ip", "-n", a, "route", "add", "default", "via", kRouterA}) &&
          Run({"ip", "-n", b, "route", "add", "10.77.0.0/16", "via", kRouterB}) &&
          WriteProc(r, "/proc/sys/net/ipv4/ip_forward", "1") &&
          // Reports of the router are not held back between tests' probes.
          WriteProc(r, "/proc/sys/net/ipv4/icmp_ratelimit", "0") && AllowDatagramSockets(false);
}

LabNetwork::~LabNetwork() {
    a_.Leave();
    if (!etcDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(etcDir_, ignored);
    }
}

bool LabNetwork::AllowDatagramSockets(bool allow) {
    return WriteProc(a_.name(), "/proc/sys/net/ipv4/ping_group_range", allow ? "0 2147483647" : "1 0");
}

std::vector<std::string> LabNetwork::InA(const std::vector<std::string> &argv) const {
    std::vector<std::string> full{"ip", "netns", "exec", a_.name()};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

int LabNetwork::RunInA(const std::vector<std::string> &argv, std::string *output, int timeoutMs) const {
    return RunCommand(InA(argv), output, timeoutMs);
}

} // namespace pingwerk::testing
