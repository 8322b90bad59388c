// echo_helper.h - pingwerk-echo, the echo forms (--ping, --traceroute) as a
// program of their own without the window. It is the one part of pingwerk
// that may hold CAP_NET_RAW (a file capability, as Debian gives ping) for
// systems that allow ordinary users no ICMP datagram sockets
// (net.ipv4.ping_group_range "1 0", Debian's default); the window program
// itself stays unprivileged and hands those forms over to it; its Ping and
// Traceroute pages run it with --records (echo_helper_route.h).
#pragma once

namespace pingwerk::cli {

// Whether option is one of the forms the helper runs.
bool IsEchoForm(const char *option);

// When this process may open neither an ICMP datagram nor a raw socket and
// the helper lies beside the program, runs it in this process's place with
// the same arguments; returns (and the caller goes on) otherwise.
void HandOverToEchoHelper(char **argv);

} // namespace pingwerk::cli
