// packet_source.cpp - the AF_PACKET capture with its TPACKET_V3 ring.
#include "packet_source.h"

// net/if.h before the kernel's headers, which then leave its definitions alone.
#include <net/if.h>
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "sniffer/adapter_list.h"
#include "socket_filter.h"
#include "vlan_tag.h"

namespace sniffer {
namespace {

// 64 blocks of 256 KiB: the kernel hands a block over when it is full or
// kBlockTimeoutMs after its first frame, so a quiet link still delivers
// promptly and a busy one is read a block at a time.
constexpr uint32_t kBlockSize = 256 * 1024;
constexpr uint32_t kBlockCount = 64;
constexpr uint32_t kFrameSize = 2048; // only a unit of the ring's accounting in TPACKET_V3
constexpr uint32_t kBlockTimeoutMs = 4;

std::string CapabilityHint(int error) {
    if (error != EPERM && error != EACCES) return "";
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : "snifferd";
    return "; snifferd needs the CAP_NET_RAW capability to capture (as root: setcap cap_net_raw+ep " + program + ")";
}

} // namespace

std::unique_ptr<PacketSource> PacketSource::Open(const std::string &interface, const AddressFilter &filter,
                                                 const DayClock &clock, int *error, std::string *problem) {
    auto fail = [&](int code, const std::string &what) {
        *error = code;
        *problem = "cannot capture on " + interface + ": " + what + ": " + std::strerror(code) + CapabilityHint(code);
        return nullptr;
    };
    const unsigned index = ::if_nametoindex(interface.c_str());
    if (index == 0) {
        *error = ENODEV;
        *problem = "no adapter named " + interface;
        return nullptr;
    }
    std::unique_ptr<PacketSource> source(new PacketSource(clock));
    // Protocol 0 receives nothing until the bind below names the interface,
    // so no frame of another interface slips in.
    source->socket_.reset(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!source->socket_) return fail(errno, "packet socket");
    const int fd = source->socket_.get();

    int version = TPACKET_V3;
    if (::setsockopt(fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return fail(errno, "TPACKET_V3");
    tpacket_req3 request{};
    request.tp_block_size = kBlockSize;
    request.tp_block_nr = kBlockCount;
    request.tp_frame_size = kFrameSize;
    request.tp_frame_nr = kBlockSize / kFrameSize * kBlockCount;
    request.tp_retire_blk_tov = kBlockTimeoutMs;
    if (::setsockopt(fd, SOL_PACKET, PACKET_RX_RING, &request, sizeof request) != 0)
        return fail(errno, "receive ring");
    source->ringSize_ = size_t{kBlockSize} * kBlockCount;
    void *ring = ::mmap(nullptr, source->ringSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (ring == MAP_FAILED) return fail(errno, "receive ring mapping");
    source->ring_ = static_cast<uint8_t *>(ring);

    if (int e = AttachSocketFilter(fd, BuildSocketFilter(filter)); e != 0) return fail(e, "socket filter");

    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(index);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return fail(errno, "bind");

    packet_mreq membership{};
    membership.mr_ifindex = static_cast<int>(index);
    membership.mr_type = PACKET_MR_PROMISC;
    if (::setsockopt(fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return fail(errno, "promiscuous mode");

    if (auto mac = InterfaceHardwareAddress(interface)) source->address_ = *mac;
    return source;
}

PacketSource::~PacketSource() {
    if (ring_ != nullptr) ::munmap(ring_, ringSize_);
}

bool PacketSource::BlockReady(uint32_t index) const {
    auto *block = reinterpret_cast<tpacket_block_desc *>(ring_ + size_t{index} * kBlockSize);
    return (__atomic_load_n(&block->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER) != 0;
}

int PacketSource::TimeoutMs() const {
    // A block can be ready without the socket polling readable again (the
    // batch limit of Run left it): run at once then.
    return started_ && BlockReady(nextBlock_) ? 0 : -1;
}

void PacketSource::DeliverBlock(uint32_t index, FrameDelivery &delivery) {
    uint8_t *blockStart = ring_ + size_t{index} * kBlockSize;
    auto *block = reinterpret_cast<tpacket_block_desc *>(blockStart);
    const uint32_t count = block->hdr.bh1.num_pkts;
    uint64_t offset = block->hdr.bh1.offset_to_first_pkt;
    for (uint32_t i = 0; i < count; ++i) {
        if (offset + sizeof(tpacket3_hdr) > kBlockSize) break;
        const auto *packet = reinterpret_cast<const tpacket3_hdr *>(blockStart + offset);
        const uint64_t dataStart = offset + packet->tp_mac;
        if (dataStart + packet->tp_snaplen <= kBlockSize) {
            const timespec stamp{static_cast<time_t>(packet->tp_sec), static_cast<long>(packet->tp_nsec)};
            std::span<const uint8_t> frame{blockStart + dataStart, packet->tp_snaplen};
            // The tag the kernel took out goes back in; the delivery cuts
            // the longer frame to a record's length.
            if ((packet->tp_status & TP_STATUS_VLAN_VALID) != 0) {
                const uint16_t tpid =
                    (packet->tp_status & TP_STATUS_VLAN_TPID_VALID) != 0 ? packet->hv1.tp_vlan_tpid : kTpid8021Q;
                frame = RestoreVlanTag(frame, {tpid, static_cast<uint16_t>(packet->hv1.tp_vlan_tci)}, tagged_);
            }
            delivery.Offer(frame, clock_.Milliseconds(stamp));
        }
        if (packet->tp_next_offset == 0) break;
        offset += packet->tp_next_offset;
    }
    __atomic_store_n(&block->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
}

void PacketSource::Run(FrameDelivery &delivery) {
    if (!started_) return;
    // At most one round of the ring per call.
    for (uint32_t n = 0; n < kBlockCount && BlockReady(nextBlock_); ++n) {
        DeliverBlock(nextBlock_, delivery);
        nextBlock_ = (nextBlock_ + 1) % kBlockCount;
        // Wake the reader per block, so that it drains while the next block is read.
        delivery.Signal();
    }
}

uint64_t PacketSource::TakeKernelDrops() {
    tpacket_stats_v3 stats{};
    socklen_t size = sizeof stats;
    if (::getsockopt(socket_.get(), SOL_PACKET, PACKET_STATISTICS, &stats, &size) != 0) return 0;
    return stats.tp_drops;
}

void PacketSource::FilterChanged(const AddressFilter &filter) {
    // Frames still queued under the old program are checked by the delivery.
    AttachSocketFilter(socket_.get(), BuildSocketFilter(filter));
}

} // namespace sniffer
