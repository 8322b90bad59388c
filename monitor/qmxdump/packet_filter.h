// packet_filter.h - a filter expression in the pcap filter language,
// compiled once by libpcap for Ethernet frames and matched against each
// frame, so that an expression means to qmxdump what it means to tcpdump.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>
#include <span>
#include <string>

namespace qmx::dump {

class PacketFilter {
public:
    PacketFilter() = default;
    ~PacketFilter();
    PacketFilter(const PacketFilter &) = delete;
    PacketFilter &operator=(const PacketFilter &) = delete;

    // Compiles expression (empty: every frame matches). false with
    // libpcap's message in *error when it does not compile.
    bool Compile(const std::string &expression, std::string *error);
    bool active() const { return compiled_; }
    // Whether the frame (wireLength bytes on the wire, frame.size() of them
    // at hand) matches; always true without an expression.
    bool Matches(std::span<const uint8_t> frame, uint32_t wireLength) const;
    // The compiled program, for handing to the kernel.
    std::span<const bpf_insn> program() const;

private:
    bpf_program program_{};
    bool compiled_ = false;
};

} // namespace qmx::dump
