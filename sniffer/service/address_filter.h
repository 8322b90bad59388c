// address_filter.h - the service's address filter: up to two hardware
// addresses and two IPv4 addresses, set one item at a time by filter
// requests. A frame passes when its source or destination matches any item
// that is set; with no item set every frame passes. An all-zero address
// removes its item.
//
// Beside the items, a client may set a classic BPF program (its filter
// expression, compiled for Ethernet frames as it sees them); a frame is then
// delivered only when the program passes it too.
#pragma once

#include <pcap/pcap.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sniffer_protocol.h"

namespace sniffer {

class AddressFilter {
public:
    using Mac = std::array<uint8_t, 6>;
    using Ip = std::array<uint8_t, 4>;

    // Takes the item a request names. False, changing nothing, when `which`
    // is not exactly one of the four item bits.
    bool Apply(const FilterRequest &request);

    // The FILTER_BIT_ of every item that is set.
    uint32_t items() const;
    bool passesAll() const { return items() == 0; }

    // The frame's addresses: Ethernet destination and source; for IPv4
    // frames also the IP source and destination.
    bool Passes(std::span<const uint8_t> frame) const;

    // Takes a program (empty: none). False, changing nothing, when it is
    // longer than kMaxProgramInstructions or not a valid program (a jump
    // out of it, a division by zero, an unknown instruction, no return at
    // its end).
    bool SetProgram(std::span<const ProgramInstruction> program);
    const std::vector<bpf_insn> &program() const { return program_; }

    const Mac &macA() const { return macA_; }
    const Mac &macB() const { return macB_; }
    const Ip &ipA() const { return ipA_; }
    const Ip &ipB() const { return ipB_; }

private:
    Mac macA_{};
    Mac macB_{};
    Ip ipA_{};
    Ip ipB_{};
    std::vector<bpf_insn> program_;
};

} // namespace sniffer
