// address_filter_test.cpp - the address filter: which frames the four
// items pass, in the service's own check and in the kernel socket filter
// built from the same items (run by the kernel on a socket pair, which needs
// no privilege), which must agree frame for frame; a client's filter program
// beside the items, in both places; and the VLAN tag a live capture puts
// back into a frame.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "address_filter.h"
#include "socket_filter.h"
#include "vlan_tag.h"
#include "zephrane/unique_fd.h"
#include "test_frames.h"

namespace sniffer {

using zephrane::UniqueFd;

namespace {

using testing::ArpFrame;
using testing::Bytes;
using testing::FrameAddresses;
using testing::Ip;
using testing::Mac;
using testing::NumberedFrame;

const Mac kMac1{0x02, 0x11, 0x11, 0x11, 0x11, 0x11};
const Mac kMac2{0x02, 0x22, 0x22, 0x22, 0x22, 0x22};
const Mac kMac3{0x02, 0x33, 0x33, 0x33, 0x33, 0x33};
const Ip kIp1{10, 1, 1, 1};
const Ip kIp2{10, 2, 2, 2};
const Ip kIp3{10, 3, 3, 3};

FilterRequest MacItem(uint32_t which, const Mac &mac) {
    FilterRequest r{};
    r.which = which;
    std::memcpy(which == FILTER_BIT_MAC_A ? r.macA : r.macB, mac.data(), 6);
    return r;
}

FilterRequest IpItem(uint32_t which, const Ip &ip) {
    FilterRequest r{};
    r.which = which;
    std::memcpy(which == FILTER_BIT_IP_A ? r.ipA : r.ipB, ip.data(), 4);
    return r;
}

Bytes Udp(const Mac &src, const Mac &dst, const Ip &srcIp, const Ip &dstIp) {
    FrameAddresses a;
    a.source = src;
    a.destination = dst;
    a.sourceIp = srcIp;
    a.destinationIp = dstIp;
    return NumberedFrame(1, a);
}

struct FrameCase {
    const char *what;
    Bytes frame;
};

// The frames every filter case is tried on.
std::vector<FrameCase> Frames() {
    Bytes truncatedIp = Udp(kMac3, kMac3, kIp1, kIp1);
    truncatedIp.resize(28); // the IP addresses are cut off
    // A tagged frame's ethertype is the tag's: its IPv4 packet is not
    // matched by IP items (a filter would have to look inside the VLAN).
    Bytes tagged = Udp(kMac1, kMac3, kIp1, kIp1);
    const uint8_t tag[4] = {0x81, 0x00, 0x00, 0x05};
    tagged.insert(tagged.begin() + 12, tag, tag + 4);
    return {
        {"udp mac1->mac3 ip3->ip3", Udp(kMac1, kMac3, kIp3, kIp3)},
        {"udp mac3->mac1 ip3->ip3", Udp(kMac3, kMac1, kIp3, kIp3)},
        {"udp mac3->mac2 ip3->ip3", Udp(kMac3, kMac2, kIp3, kIp3)},
        {"udp mac3->mac3 ip1->ip3", Udp(kMac3, kMac3, kIp1, kIp3)},
        {"udp mac3->mac3 ip3->ip1", Udp(kMac3, kMac3, kIp3, kIp1)},
        {"udp mac3->mac3 ip2->ip3", Udp(kMac3, kMac3, kIp2, kIp3)},
        {"udp mac3->mac3 ip3->ip3", Udp(kMac3, kMac3, kIp3, kIp3)},
        {"arp from mac3 for ip1", ArpFrame(kMac3, kIp3, kIp1)},
        {"ipv4 cut before its addresses", truncatedIp},
        {"runt of 10 bytes", Bytes(10, 0x02)},
        {"vlan 5: udp mac1->mac3 ip1->ip1", tagged},
    };
}

struct FilterCase {
    const char *what;
    std::vector<FilterRequest> requests;
    std::vector<bool> passes; // per frame of Frames()
    uint32_t items;
};

std::vector<FilterCase> FilterCases() {
    const FilterRequest zeroMac = MacItem(FILTER_BIT_MAC_A, Mac{});
    const FilterRequest zeroIp = IpItem(FILTER_BIT_IP_A, Ip{});
    return {
        {"no item passes all", {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"mac A as source or destination", {MacItem(FILTER_BIT_MAC_A, kMac1)}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x10},
        {"mac B alone", {MacItem(FILTER_BIT_MAC_B, kMac2)}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x20},
        {"two macs are alternatives",
         {MacItem(FILTER_BIT_MAC_A, kMac1), MacItem(FILTER_BIT_MAC_B, kMac2)},
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1},
         0x30},
        {"ip A as source or destination, IPv4 only", {IpItem(FILTER_BIT_IP_A, kIp1)}, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
         0x40},
        {"two ips are alternatives",
         {IpItem(FILTER_BIT_IP_A, kIp1), IpItem(FILTER_BIT_IP_B, kIp2)},
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0},
         0xC0},
        {"a mac and an ip are alternatives",
         {MacItem(FILTER_BIT_MAC_B, kMac2), IpItem(FILTER_BIT_IP_B, kIp2)},
         {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0},
         0xA0},
        {"a zero mac removes the item", {MacItem(FILTER_BIT_MAC_A, kMac1), zeroMac}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"a zero ip removes its item only",
         {IpItem(FILTER_BIT_IP_A, kIp1), MacItem(FILTER_BIT_MAC_A, kMac2), zeroIp},
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         0x10},
    };
}

TEST(SnifferFilterTest, PassesFramesWhoseSourceOrDestinationMatchesAnItem) {
    const auto frames = Frames();
    for (const FilterCase &c : FilterCases()) {
        AddressFilter filter;
        for (const FilterRequest &r : c.requests) ASSERT_TRUE(filter.Apply(r)) << c.what;
        EXPECT_EQ(filter.items(), c.items) << c.what;
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(filter.Passes(frames[i].frame), c.passes[i]) << c.what << " / " << frames[i].what;
    }
}

TEST(SnifferFilterTest, RefusesARequestThatDoesNotNameExactlyOneItem) {
    for (uint32_t which : {0u, 0x01u, 0x30u, 0xF0u, 0x100u}) {
        AddressFilter filter;
        FilterRequest r = MacItem(FILTER_BIT_MAC_A, kMac1);
        r.which = which;
        EXPECT_FALSE(filter.Apply(r)) << which;
        EXPECT_EQ(filter.items(), 0u);
    }
}

// Runs a socket filter on the bytes of a frame: a datagram socket pair with
// the program on the receiving end, which needs no privilege.
struct KernelFilter {
    explicit KernelFilter(const AddressFilter &filter) {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
        sender.reset(pair[0]);
        receiver.reset(pair[1]);
        EXPECT_EQ(AttachSocketFilter(receiver.get(), BuildSocketFilter(filter)), 0);
    }
    // The bytes the program let through; empty when it dropped the frame.
    Bytes Run(const Bytes &frame) {
        EXPECT_EQ(::send(sender.get(), frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
        Bytes got(4096);
        ssize_t n = ::recv(receiver.get(), got.data(), got.size(), MSG_DONTWAIT);
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return got;
    }
    UniqueFd sender;
    UniqueFd receiver;
};

TEST(SnifferFilterTest, TheKernelProgramAgreesWithTheServiceCheck) {
    const auto frames = Frames();
    for (const FilterCase &c : FilterCases()) {
        AddressFilter filter;
        for (const FilterRequest &r : c.requests) filter.Apply(r);
        KernelFilter kernel(filter);
        for (const FrameCase &f : frames) {
            const Bytes through = kernel.Run(f.frame);
            EXPECT_EQ(!through.empty(), filter.Passes(f.frame)) << c.what << " / " << f.what;
            if (!through.empty()) {
                EXPECT_EQ(through, f.frame) << c.what << " / " << f.what;
            }
        }
    }
}

// A filter expression compiled as a client compiles it: for Ethernet, by
// libpcap on a dead handle.
std::vector<ProgramInstruction> Compiled(const char *expression) {
    pcap_t *dead = pcap_open_dead(DLT_EN10MB, 262144);
    bpf_program program{};
    EXPECT_EQ(pcap_compile(dead, &program, expression, 1, PCAP_NETMASK_UNKNOWN), 0) << pcap_geterr(dead);
    std::vector<ProgramInstruction> instructions;
    for (u_int i = 0; i < program.bf_len; ++i) {
        const bpf_insn &step = program.bf_insns[i];
        instructions.push_back({step.code, step.jt, step.jf, step.k});
    }
    pcap_freecode(&program);
    pcap_close(dead);
    return instructions;
}

TEST(SnifferFilterTest, AClientsProgramPassesFramesBesideTheItemsInBothPlaces) {
    const auto frames = Frames();
    struct Case {
        const char *what;
        std::vector<FilterRequest> requests;
        const char *expression;
        std::vector<bool> passes; // per frame of Frames()
    } cases[] = {
        {"arp alone", {}, "arp", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"a host alone", {}, "ip host 10.1.1.1", {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"an ip item and a host", {IpItem(FILTER_BIT_IP_A, kIp1)}, "src host 10.1.1.1", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"a mac item and an ether host", {MacItem(FILTER_BIT_MAC_A, kMac1)}, "ether dst 02:33:33:33:33:33",
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"a mac item and a vlan", {MacItem(FILTER_BIT_MAC_A, kMac1)}, "vlan 5", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // A load beyond the frame (the runt's ethertype) rejects it.
        {"not udp", {}, "not udp", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"nothing", {MacItem(FILTER_BIT_MAC_B, kMac2)}, "arp", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        AddressFilter filter;
        for (const FilterRequest &r : c.requests) ASSERT_TRUE(filter.Apply(r)) << c.what;
        ASSERT_TRUE(filter.SetProgram(Compiled(c.expression))) << c.what;
        KernelFilter kernel(filter);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(filter.Passes(frames[i].frame), c.passes[i]) << c.what << " / " << frames[i].what;
            // A frame the kernel keeps has its bytes whole; the kernel may
            // keep more than the service (nothing here takes a tag out).
            const Bytes through = kernel.Run(frames[i].frame);
            EXPECT_EQ(!through.empty(), static_cast<bool>(c.passes[i])) << c.what << " / " << frames[i].what;
            if (!through.empty()) {
                EXPECT_EQ(through, frames[i].frame) << c.what;
            }
        }
        // Removing the program leaves the items as they were.
        ASSERT_TRUE(filter.SetProgram({}));
        AddressFilter itemsAlone;
        for (const FilterRequest &r : c.requests) itemsAlone.Apply(r);
        for (const FrameCase &f : frames) EXPECT_EQ(filter.Passes(f.frame), itemsAlone.Passes(f.frame)) << c.what;
    }
}

TEST(SnifferFilterTest, RefusesAProgramThatIsNotValid) {
    const ProgramInstruction accept{BPF_RET | BPF_K, 0, 0, 1514};
    const std::vector<ProgramInstruction> cases[] = {
        {{BPF_JMP | BPF_JEQ | BPF_K, 5, 0, 1}, accept},       // a jump beyond the end
        {{BPF_LD | BPF_W | BPF_ABS, 0, 0, 0}},                 // no return at the end
        {{BPF_ALU | BPF_DIV | BPF_K, 0, 0, 0}, accept},        // a division by zero
        {{BPF_LD | BPF_MEM, 0, 0, 99}, accept},               // scratch memory out of range
        {{0xFFFF, 0, 0, 0}, accept},                          // no such instruction (its interpreter aborts)
        {{BPF_MISC | 0x40, 0, 0, 0}, accept},
        {{BPF_RET | BPF_X, 0, 0, 0}},
        std::vector<ProgramInstruction>(kMaxProgramInstructions + 1, accept),
    };
    for (const auto &program : cases) {
        AddressFilter filter;
        ASSERT_TRUE(filter.SetProgram(Compiled("arp")));
        EXPECT_FALSE(filter.SetProgram(program)) << program.size();
        EXPECT_FALSE(filter.Passes(Udp(kMac1, kMac3, kIp3, kIp3))) << "the program before stays";
    }
}

TEST(SnifferFilterTest, TheKernelProgramCutsFramesToTheLongestRecord) {
    for (bool withItem : {false, true}) {
        AddressFilter filter;
        if (withItem) filter.Apply(MacItem(FILTER_BIT_MAC_A, kMac1));
        KernelFilter kernel(filter);
        FrameAddresses a;
        a.source = kMac1;
        const Bytes jumbo = NumberedFrame(7, a, 1600);
        const Bytes through = kernel.Run(jumbo);
        ASSERT_EQ(through.size(), kMaxFrameBytes) << withItem;
        EXPECT_TRUE(std::equal(through.begin(), through.end(), jumbo.begin()));
    }
}

TEST(SnifferVlanTagTest, TheTagGoesBackAfterTheHardwareAddressesWithinARecord) {
    auto frameOf = [](size_t length) {
        Bytes f(length);
        for (size_t i = 0; i < length; ++i) f[i] = static_cast<uint8_t>(i * 7 + 1);
        return f;
    };
    const struct {
        const char *what;
        size_t length;
        VlanTag tag;
    } cases[] = {
        {"802.1Q tag on a short frame", 86, {0x8100, 0x0005}},
        {"802.1ad tag with priority bits", 60, {0x88A8, 0xE064}},
        {"a tag of VLAN 0", 64, {0x8100, 0x0000}},
        {"a frame that fills a record with its tag", kMaxFrameBytes - kVlanTagSize, {0x8100, 0x0FFF}},
        {"a frame the tag makes too long: cut", kMaxFrameBytes, {0x8100, 0x0007}},
        {"a frame shorter than its addresses: the tag at its end", 8, {0x8100, 0x0001}},
    };
    for (const auto &c : cases) {
        const Bytes frame = frameOf(c.length);
        const size_t head = std::min<size_t>(12, frame.size());
        Bytes expected(frame.begin(), frame.begin() + head);
        const uint8_t tag[4] = {static_cast<uint8_t>(c.tag.tpid >> 8), static_cast<uint8_t>(c.tag.tpid),
                                static_cast<uint8_t>(c.tag.tci >> 8), static_cast<uint8_t>(c.tag.tci)};
        expected.insert(expected.end(), tag, tag + 4);
        expected.insert(expected.end(), frame.begin() + head, frame.end());
        if (expected.size() > kMaxFrameBytes) expected.resize(kMaxFrameBytes);
        std::array<uint8_t, kMaxFrameBytes> out{};
        const std::span<const uint8_t> tagged = RestoreVlanTag(frame, c.tag, out);
        EXPECT_EQ(Bytes(tagged.begin(), tagged.end()), expected) << c.what;
    }
}

} // namespace
} // namespace sniffer
