// packet_filter.cpp - compiling and matching pcap filter expressions.
#include "packet_filter.h"

#include <algorithm>
#include <memory>

namespace qmx::dump {

namespace {

// The largest frame a filter sees: tcpdump's default snap length, so that
// byte offsets far into a frame read the same as there.
constexpr int kSnapLength = 262144;

struct DeadHandleCloser {
    void operator()(pcap_t *p) const { pcap_close(p); }
};

} // namespace

PacketFilter::~PacketFilter() {
    if (compiled_) pcap_freecode(&program_);
}

bool PacketFilter::Compile(const std::string &expression, std::string *error) {
    if (expression.empty()) return true;
    std::unique_ptr<pcap_t, DeadHandleCloser> dead(pcap_open_dead(DLT_EN10MB, kSnapLength));
    if (!dead) {
        *error = "cannot prepare the filter compiler";
        return false;
    }
    if (compiled_) {
        pcap_freecode(&program_);
        compiled_ = false;
    }
    // No netmask is known for a file: "ip broadcast" then fails to compile,
    // as it does in tcpdump -r.
    if (pcap_compile(dead.get(), &program_, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0) {
        *error = pcap_geterr(dead.get());
        return false;
    }
    compiled_ = true;
    return true;
}

bool PacketFilter::Matches(std::span<const uint8_t> frame, uint32_t wireLength) const {
    if (!compiled_) return true;
    pcap_pkthdr header{};
    header.caplen = static_cast<bpf_u_int32>(frame.size());
    header.len = std::max<bpf_u_int32>(wireLength, header.caplen);
    return pcap_offline_filter(&program_, &header, frame.data()) != 0;
}

std::span<const bpf_insn> PacketFilter::program() const {
    if (!compiled_) return {};
    return {program_.bf_insns, program_.bf_len};
}

} // namespace qmx::dump
