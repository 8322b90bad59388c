// echo_helper_route.h - when a page's run goes through pingwerk-echo, the
// echo forms' program that may hold CAP_NET_RAW: when this process may open
// no ICMP socket itself (the same test as the command line's hand-over) the
// run starts the helper at `path` with the page's settings instead.
#pragma once

#include <string>

namespace pingwerk {

// Where the helper lies from the directory of pingwerk.
inline constexpr const char *kEchoHelperFromBin = "../libexec/zephrane/pingwerk-echo";

// How long a helper may send nothing before it counts as hung: its records
// come at least once a probe time-out (3 s) apart.
constexpr int kHelperSilenceMs = 10000;

struct EchoHelperRoute {
    // Whether this process may open an ICMP socket itself; nullptr: the page
    // always runs on its own ICMP layer (and never starts the helper).
    bool (*icmpOpens)() = nullptr;
    std::string path; // the helper; empty when none could be named
    int silenceMs = kHelperSilenceMs;
};

// True when a run is to go through the helper.
inline bool UsesHelper(const EchoHelperRoute &route) { return route.icmpOpens != nullptr && !route.icmpOpens(); }

} // namespace pingwerk
