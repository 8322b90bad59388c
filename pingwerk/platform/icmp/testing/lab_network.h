// lab_network.h - three network namespaces A - R - B for the live ICMP tests:
// A (10.77.1.1) and B (10.77.2.2) reach each other through the router R
// (10.77.1.254 and 10.77.2.254), which forwards. A sends everything to R;
// R has no route for 10.99.0.0/16.
// Names carry the pid, so runs may go on in parallel; everything is removed
// at the end, also the files `ip netns exec` lays over /etc in A.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netns_lab.h"

namespace pingwerk::testing {

class LabNetwork {
  public:
    static constexpr const char *kHostA = "10.77.1.1";
    static constexpr const char *kRouterA = "10.77.1.254";
    static constexpr const char *kRouterB = "10.77.2.254";
    static constexpr const char *kHostB = "10.77.2.2";
    static constexpr const char *kUnrouted = "10.99.0.1";
    static constexpr const char *kRouterName = "gw.lab"; // A's /etc/hosts names R

    // Why the lab cannot be built here, or "" when it can.
    static std::string UnavailableReason();

    LabNetwork();
    ~LabNetwork();
    LabNetwork(const LabNetwork &) = delete;
    LabNetwork &operator=(const LabNetwork &) = delete;

    bool ok() const { return ok_; }
    // Lets everyone in A open ICMP datagram sockets (true), or nobody (false).
    bool AllowDatagramSockets(bool allow);
    // Moves the calling thread into A until LeaveA or the end.
    bool EnterA() { return a_.Enter(); }
    void LeaveA() { a_.Leave(); }
    // Runs argv inside A (with A's /etc files) and waits at most timeoutMs;
    // the exit code as zephrane::testing::RunCommand gives it.
    int RunInA(const std::vector<std::string> &argv, std::string *output, int timeoutMs = 60000) const;
    // The command line that runs argv inside A, for a child process.
    std::vector<std::string> InA(const std::vector<std::string> &argv) const;

  private:
    zephrane::testing::Netns a_{"pwA"};
    zephrane::testing::Netns r_{"pwR"};
    zephrane::testing::Netns b_{"pwB"};
    std::string etcDir_; // /etc/netns/<A>
    bool ok_ = false;
};

} // namespace pingwerk::testing
