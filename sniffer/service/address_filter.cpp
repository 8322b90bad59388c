// address_filter.cpp - matching a frame's addresses against the filter items.
#include "address_filter.h"

#include <algorithm>
#include <cstring>

#include "frame_reader.h"

namespace sniffer {
namespace {

template <size_t N>
bool IsSet(const std::array<uint8_t, N> &address) {
    return std::any_of(address.begin(), address.end(), [](uint8_t b) { return b != 0; });
}

template <size_t N>
bool Matches(const std::array<uint8_t, N> &item, std::span<const uint8_t> bytes) {
    return IsSet(item) && bytes.size() == N && std::equal(item.begin(), item.end(), bytes.begin());
}

constexpr int64_t kEthernetDestination = 0;
constexpr int64_t kEthernetSource = 6;
constexpr int64_t kEthertype = 12;
constexpr uint16_t kEthertypeIpv4 = 0x0800;
constexpr int64_t kIpSource = 14 + 12;
constexpr int64_t kIpDestination = 14 + 16;

// Whether code is one of the classic BPF instructions. libpcap's check
// lets unknown miscellaneous codes through, and its interpreter aborts on
// them: a client must not be able to end the service so.
bool KnownInstruction(uint16_t code) {
    static constexpr uint16_t kSizes[] = {BPF_W, BPF_H, BPF_B};
    switch (BPF_CLASS(code)) {
    case BPF_LD:
        if (code == (BPF_LD | BPF_W | BPF_LEN) || code == (BPF_LD | BPF_IMM) || code == (BPF_LD | BPF_MEM))
            return true;
        for (uint16_t size : kSizes)
            if (code == (BPF_LD | size | BPF_ABS) || code == (BPF_LD | size | BPF_IND)) return true;
        return false;
    case BPF_LDX:
        return code == (BPF_LDX | BPF_IMM) || code == (BPF_LDX | BPF_MEM) || code == (BPF_LDX | BPF_W | BPF_LEN) ||
               code == (BPF_LDX | BPF_B | BPF_MSH);
    case BPF_ST:
    case BPF_STX:
        return code == BPF_CLASS(code);
    case BPF_ALU: {
        static constexpr uint16_t kOperations[] = {BPF_ADD, BPF_SUB, BPF_MUL, BPF_DIV, BPF_OR, BPF_AND,
                                                   BPF_LSH, BPF_RSH, BPF_MOD, BPF_XOR};
        if (code == (BPF_ALU | BPF_NEG)) return true;
        for (uint16_t op : kOperations)
            if (code == (BPF_ALU | op | BPF_K) || code == (BPF_ALU | op | BPF_X)) return true;
        return false;
    }
    case BPF_JMP: {
        if (code == (BPF_JMP | BPF_JA)) return true;
        for (uint16_t op : {BPF_JEQ, BPF_JGT, BPF_JGE, BPF_JSET})
            if (code == (BPF_JMP | op | BPF_K) || code == (BPF_JMP | op | BPF_X)) return true;
        return false;
    }
    case BPF_RET:
        return code == (BPF_RET | BPF_K) || code == (BPF_RET | BPF_A);
    default:  // BPF_MISC
        return code == (BPF_MISC | BPF_TAX) || code == (BPF_MISC | BPF_TXA);
    }
}

} // namespace

bool AddressFilter::Apply(const FilterRequest &request) {
    switch (request.which) {
    case FILTER_BIT_MAC_A: std::memcpy(macA_.data(), request.macA, macA_.size()); return true;
    case FILTER_BIT_MAC_B: std::memcpy(macB_.data(), request.macB, macB_.size()); return true;
    case FILTER_BIT_IP_A: std::memcpy(ipA_.data(), request.ipA, ipA_.size()); return true;
    case FILTER_BIT_IP_B: std::memcpy(ipB_.data(), request.ipB, ipB_.size()); return true;
    default: return false;
    }
}

uint32_t AddressFilter::items() const {
    return (IsSet(macA_) ? FILTER_BIT_MAC_A : 0) | (IsSet(macB_) ? FILTER_BIT_MAC_B : 0) |
           (IsSet(ipA_) ? FILTER_BIT_IP_A : 0) | (IsSet(ipB_) ? FILTER_BIT_IP_B : 0);
}

bool AddressFilter::SetProgram(std::span<const ProgramInstruction> program) {
    if (program.size() > kMaxProgramInstructions) return false;
    std::vector<bpf_insn> taken(program.size());
    for (size_t i = 0; i < program.size(); ++i) {
        if (!KnownInstruction(program[i].code)) return false;
        taken[i] = {program[i].code, program[i].jumpTrue, program[i].jumpFalse, program[i].k};
    }
    // libpcap's check: every jump lands inside, every load of scratch
    // memory is in range, the last instruction returns.
    if (!taken.empty() && bpf_validate(taken.data(), static_cast<int>(taken.size())) == 0) return false;
    program_ = std::move(taken);
    return true;
}

bool AddressFilter::Passes(std::span<const uint8_t> frame) const {
    if (!program_.empty()) {
        const auto length = static_cast<u_int>(frame.size());
        // The interpreter checks every load against the frame's length.
        if (bpf_filter(program_.data(), frame.data(), length, length) == 0) return false;
    }
    if (passesAll()) return true;
    qmx::FrameReader reader(frame.data(), static_cast<int32_t>(std::min<size_t>(frame.size(), INT32_MAX)));
    for (int64_t offset : {kEthernetDestination, kEthernetSource}) {
        auto mac = reader.bytes(offset, 6);
        if (Matches(macA_, mac) || Matches(macB_, mac)) return true;
    }
    if (reader.u16be(kEthertype) != kEthertypeIpv4) return false;
    for (int64_t offset : {kIpSource, kIpDestination}) {
        auto ip = reader.bytes(offset, 4);
        if (Matches(ipA_, ip) || Matches(ipB_, ip)) return true;
    }
    return false;
}

} // namespace sniffer
