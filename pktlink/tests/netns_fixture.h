// netns_fixture.h - two network namespaces joined by a veth pair, for the
// live capture tests (root only): fixed hardware and IP addresses, static
// neighbours (no ARP), IPv6 off (no stray frames) and offloads off (frames
// stay at most 1514 bytes with good checksums). Built on the namespace lab:
// names carry the pid, so tests may run in parallel; everything is removed
// at the end.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "netns_lab.h"

#include "test_frames.h"

namespace pktlink::testing {

class VethPair {
public:
    VethPair();
    ~VethPair();
    VethPair(const VethPair &) = delete;
    VethPair &operator=(const VethPair &) = delete;

    // False (with a test failure) when the pair could not be made.
    bool ok() const { return ok_; }

    // Moves the calling thread into namespace B, so that the service that
    // pktlink starts from it captures there. Undone by Leave or the end.
    bool EnterB();
    void Leave();
    // Runs fn on a thread of its own inside namespace A.
    void InA(const std::function<void()> &fn);
    // Runs a shell command; true when it exits 0.
    static bool Shell(const std::string &command);

    std::string nsA, nsB, ifA, ifB;
    sniffer::testing::Mac macA{0x02, 0x5A, 0, 0, 0, 0x01};
    sniffer::testing::Mac macB{0x02, 0x5A, 0, 0, 0, 0x02};
    sniffer::testing::Ip ipA{10, 200, 0, 1};
    sniffer::testing::Ip ipB{10, 200, 0, 2};

private:
    std::unique_ptr<zephrane::testing::Netns> a_, b_;
    bool ok_ = false;
};

} // namespace pktlink::testing
