// capture_lab.h - test support for decoding real traffic: two network
// namespaces joined by a veth pair, programs run inside them (tcpdump to
// capture, servers and clients to talk), and the frames of the file written.
//
// Everything a test creates is named with the test process's pid and
// removed when its object ends, so tests may run in parallel.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "netns_lab.h"

namespace qmx::testing {

// True when name is an executable in PATH (or in /usr/sbin and /sbin).
bool HaveProgram(const std::string &name);

// Why a test that captures real traffic between namespaces cannot run here
// (not root, or one of programs missing); empty when it can.
std::string LabUnavailable(const std::vector<std::string> &programs);

// How the lab runs its programs: stdin from /dev/null, stdout and stderr
// appended to outputFile, and a program still running when its
// ChildProcess ends is stopped with SIGTERM (tcpdump then completes its
// file), with SIGKILL a few seconds later.
zephrane::testing::ChildOptions LabOptions(const std::string &outputFile = "/dev/null");

// Two namespaces of the namespace lab, a server and a client side, joined
// by a veth pair (link "vsrv" in the server, "vcli" in the client), with
// offloads off so that captured frames are as sent, IPv6 off, and the
// ephemeral port range of both set to 1100-1999.
class NamespacePair {
public:
    explicit NamespacePair(std::string_view tag);
    ~NamespacePair();
    NamespacePair(const NamespacePair &) = delete;
    NamespacePair &operator=(const NamespacePair &) = delete;

    // Empty when the pair was set up; otherwise what failed.
    const std::string &error() const { return error_; }
    const std::string &server() const { return server_; }
    const std::string &client() const { return client_; }
    static constexpr const char *kServerLink = "vsrv";
    static constexpr const char *kClientLink = "vcli";

    // Sets an address (as "10.1.2.3/24") on a side's link.
    bool AddServerAddress(const std::string &cidr);
    bool AddClientAddress(const std::string &cidr);

    // argv prefixed to run inside a side.
    std::vector<std::string> InServer(std::vector<std::string> argv) const;
    std::vector<std::string> InClient(std::vector<std::string> argv) const;

    // tcpdump on the server's link, writing every IPv4 frame to pcap as soon
    // as it arrives, started with LabOptions(log); it listens once log holds
    // "listening on".
    zephrane::testing::ChildProcess CaptureOnServer(const std::string &pcap, const std::string &log) const;

private:
    bool Step(const std::vector<std::string> &argv);

    std::unique_ptr<zephrane::testing::Netns> serverNs_, clientNs_;
    std::string server_;
    std::string client_;
    std::string error_;
};

// Waits until the file holds text, checking every 100 ms up to limit;
// returns whether it does.
bool WaitForText(const std::string &path, std::string_view text, std::chrono::milliseconds limit);

// One frame of a capture file, copied out of the reader.
struct CapturedFrame {
    uint32_t sequence;
    uint32_t timestamp; // milliseconds
    std::vector<uint8_t> bytes;
};

// Every value tshark reads for each field, one map per frame in the file's
// order (tshark -T fields with all occurrences; options go before the
// fields, such as "-o" "tcp.desegment_tcp_streams:FALSE"). output receives
// tshark's text. Empty when tshark fails.
using TsharkFields = std::map<std::string, std::vector<std::string>>;
std::vector<TsharkFields> ReadTsharkFields(const std::string &capture, const std::vector<std::string> &fields,
                                           const std::vector<std::string> &options, const std::string &output);

// Every frame of a capture or pcap file, read with the monitor's capture
// reader. Empty with error set when the file cannot be read whole.
std::vector<CapturedFrame> ReadCapturedFrames(const std::string &path, std::string &error);

// Waits until a capture that is being written holds at least count whole
// frames, checking every 100 ms up to limit; returns whether it does.
bool WaitForFrames(const std::string &path, size_t count, std::chrono::milliseconds limit);

} // namespace qmx::testing
