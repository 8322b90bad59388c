// multi_address_host.h - tests of RPC services on a host of several
// addresses: the test's namespace gets a veth link to a peer
// namespace with two addresses on its end, beside 127.0.0.1 and 127.0.0.2
// on loopback. Each address is asked from where it is reachable: the
// loopback ones from the host itself, the link's from the peer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netns_fixture.h"

namespace kvrpc::testing {

struct HostAddress {
    std::string address;
    std::string askedFrom; // the namespace to run a client in; "" for the host itself
};

class MultiAddressHost {
  public:
    // Links `host` (the namespace the calling test serves in) to a new peer.
    explicit MultiAddressHost(const Netns &host);
    bool ok() const { return ok_; }
    const std::vector<HostAddress> &addresses() const { return addresses_; }
    // The peer namespace, for a test thread to enter.
    Netns &peer() { return *peer_; }
    // argv run in the namespace the address is asked from.
    static std::vector<std::string> AskedFrom(const HostAddress &address, std::vector<std::string> argv);

  private:
    std::unique_ptr<Netns> peer_;
    std::vector<HostAddress> addresses_;
    bool ok_ = false;
};

} // namespace kvrpc::testing
