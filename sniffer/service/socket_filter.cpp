// socket_filter.cpp - building the classic BPF form of the address filter.
//
// Layout of the program: one block per hardware address item (destination,
// then source), then, when an IP item is set, a test that the kernel took no
// VLAN tag out of the frame, a test of the IPv4 ethertype and one block per
// IP item (source, then destination); a match jumps to the accepting return
// at the end, falling through every block rejects.
//
// The program sees a received frame as the kernel holds it: without the
// outer VLAN tag, which the service puts back before its own check. In that
// view the bytes from offset 12 on sit 4 bytes earlier than in the frame the
// user filters, whose ethertype is the tag's 8100 or 88A8 hex: not IPv4, so
// matched by hardware address only. The hardware addresses at 0 and 6 are
// the same in both views, and a tag the kernel leaves in the frame (an
// inner one, or one of a frame this host sends) reads alike in both.
#include "socket_filter.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace sniffer {
namespace {

// An instruction whose jumps name a target, resolved once the program's
// length is known.
enum class Target { Next, Accept, Reject, SkipTwo };

struct PendingInstruction {
    uint16_t code;
    Target whenTrue;
    Target whenFalse;
    uint32_t k;
};

uint32_t Word(const uint8_t *b) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}
uint32_t Half(const uint8_t *b) { return static_cast<uint32_t>(b[0]) << 8 | b[1]; }

class ProgramBuilder {
public:
    void LoadWord(uint32_t offset) { Add(BPF_LD | BPF_W | BPF_ABS, offset); }
    void LoadHalf(uint32_t offset) { Add(BPF_LD | BPF_H | BPF_ABS, offset); }
    // 1 when the kernel took a VLAN tag out of the frame, else 0.
    void LoadTagTakenOut() { Add(BPF_LD | BPF_W | BPF_ABS, SKF_AD_OFF + SKF_AD_VLAN_TAG_PRESENT); }
    void JumpIfEqual(uint32_t value, Target whenTrue, Target whenFalse) {
        code_.push_back({BPF_JMP | BPF_JEQ | BPF_K, whenTrue, whenFalse, value});
    }

    // Accepts when the 6 bytes at offset equal mac.
    void MatchMac(uint32_t offset, const AddressFilter::Mac &mac) {
        LoadWord(offset + 2);
        JumpIfEqual(Word(mac.data() + 2), Target::Next, Target::SkipTwo);
        LoadHalf(offset);
        JumpIfEqual(Half(mac.data()), Target::Accept, Target::Next);
    }
    void MatchIp(uint32_t offset, const AddressFilter::Ip &ip) {
        LoadWord(offset);
        JumpIfEqual(Word(ip.data()), Target::Accept, Target::Next);
    }

    std::vector<sock_filter> Finish(uint32_t snapLength) {
        const size_t reject = code_.size();
        const size_t accept = reject + 1;
        std::vector<sock_filter> program;
        program.reserve(accept + 1);
        for (size_t i = 0; i < code_.size(); ++i) {
            const PendingInstruction &p = code_[i];
            program.push_back({p.code, Offset(i, p.whenTrue, accept, reject),
                               Offset(i, p.whenFalse, accept, reject), p.k});
        }
        program.push_back({BPF_RET | BPF_K, 0, 0, 0});
        program.push_back({BPF_RET | BPF_K, 0, 0, snapLength});
        return program;
    }

private:
    void Add(uint16_t code, uint32_t k) { code_.push_back({code, Target::Next, Target::Next, k}); }

    // Jump offsets count from the instruction after the jump.
    static uint8_t Offset(size_t at, Target target, size_t accept, size_t reject) {
        switch (target) {
        case Target::Next: return 0;
        case Target::SkipTwo: return 2;
        case Target::Accept: return static_cast<uint8_t>(accept - at - 1);
        case Target::Reject: return static_cast<uint8_t>(reject - at - 1);
        }
        return 0;
    }

    std::vector<PendingInstruction> code_;
};

constexpr uint32_t kDestination = 0;
constexpr uint32_t kSource = 6;
constexpr uint32_t kEthertype = 12;
constexpr uint32_t kIpSource = 26;
constexpr uint32_t kIpDestination = 30;

} // namespace

static std::vector<sock_filter> BuildAddressProgram(const AddressFilter &filter) {
    const uint32_t items = filter.items();
    if (items == 0) return {{BPF_RET | BPF_K, 0, 0, kMaxFrameBytes}};
    ProgramBuilder builder;
    for (uint32_t bit : {FILTER_BIT_MAC_A, FILTER_BIT_MAC_B}) {
        if ((items & bit) == 0) continue;
        const auto &mac = bit == FILTER_BIT_MAC_A ? filter.macA() : filter.macB();
        builder.MatchMac(kDestination, mac);
        builder.MatchMac(kSource, mac);
    }
    if ((items & (FILTER_BIT_IP_A | FILTER_BIT_IP_B)) != 0) {
        builder.LoadTagTakenOut();
        builder.JumpIfEqual(0, Target::Next, Target::Reject);
        builder.LoadHalf(kEthertype);
        builder.JumpIfEqual(0x0800, Target::Next, Target::Reject);
        for (uint32_t bit : {FILTER_BIT_IP_A, FILTER_BIT_IP_B}) {
            if ((items & bit) == 0) continue;
            const auto &ip = bit == FILTER_BIT_IP_A ? filter.ipA() : filter.ipB();
            builder.MatchIp(kIpSource, ip);
            builder.MatchIp(kIpDestination, ip);
        }
    }
    return builder.Finish(kMaxFrameBytes);
}

std::vector<sock_filter> BuildSocketFilter(const AddressFilter &filter) {
    std::vector<sock_filter> address = BuildAddressProgram(filter);
    const std::vector<bpf_insn> &client = filter.program();
    if (client.empty()) return address;
    // The client's program reads frames with their VLAN tags, which the
    // kernel may have taken out: those frames go to the service, which
    // checks them whole; the others run the address program, whose accepting
    // returns become jumps into the client's program.
    std::vector<sock_filter> program;
    program.reserve(3 + address.size() + client.size());
    program.push_back({BPF_LD | BPF_W | BPF_ABS, 0, 0, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_VLAN_TAG_PRESENT)});
    program.push_back({BPF_JMP | BPF_JEQ | BPF_K, 1, 0, 0});
    program.push_back({BPF_RET | BPF_K, 0, 0, kMaxFrameBytes});
    const size_t clientStart = program.size() + address.size();
    for (const sock_filter &step : address) {
        const bool accepts = step.code == (BPF_RET | BPF_K) && step.k != 0;
        if (accepts)
            program.push_back({BPF_JMP | BPF_JA, 0, 0, static_cast<uint32_t>(clientStart - program.size() - 1)});
        else
            program.push_back(step);
    }
    // Its jumps are relative and stay as they are; an accepting return
    // keeps the service's cut of the frame.
    for (const bpf_insn &step : client) {
        const bool accepts = step.code == (BPF_RET | BPF_K) && step.k != 0;
        program.push_back({step.code, step.jt, step.jf, accepts ? kMaxFrameBytes : step.k});
    }
    return program;
}

int AttachSocketFilter(int socket, const std::vector<sock_filter> &program) {
    sock_fprog fprog{static_cast<unsigned short>(program.size()),
                     const_cast<sock_filter *>(program.data())};
    if (::setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof fprog) != 0) return errno;
    return 0;
}

} // namespace sniffer
