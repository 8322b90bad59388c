// packet_source.h - live frames of a kernel interface: an AF_PACKET socket
// bound to the interface, promiscuous, with a TPACKET_V3 receive ring that
// the kernel fills in blocks, and the address filter as a kernel socket
// filter that also cuts frames to kMaxFrameBytes. A VLAN tag that the kernel
// took out of a frame is put back (vlan_tag.h).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "capture_source.h"
#include "day_clock.h"
#include "sniffer_protocol.h"
#include "zephrane/unique_fd.h"

namespace sniffer {

using zephrane::UniqueFd;

class PacketSource final : public CaptureSource {
public:
    // Opens the capture of an interface. On failure: null, *error the errno
    // value and *problem a sentence for the user (for example the missing
    // CAP_NET_RAW capability).
    static std::unique_ptr<PacketSource> Open(const std::string &interface, const AddressFilter &filter,
                                              const DayClock &clock, int *error, std::string *problem);
    ~PacketSource() override;

    void Start() override { started_ = true; }
    int pollDescriptor() const override { return started_ ? socket_.get() : -1; }
    int TimeoutMs() const override;
    void Run(FrameDelivery &delivery) override;
    std::array<uint8_t, 6> hardwareAddress() const override { return address_; }
    uint64_t TakeKernelDrops() override;
    void FilterChanged(const AddressFilter &filter) override;

private:
    PacketSource(const DayClock &clock) : clock_(clock) {}
    bool BlockReady(uint32_t index) const;
    void DeliverBlock(uint32_t index, FrameDelivery &delivery);

    DayClock clock_;
    UniqueFd socket_;
    uint8_t *ring_ = nullptr;
    size_t ringSize_ = 0;
    uint32_t nextBlock_ = 0;
    bool started_ = false;
    std::array<uint8_t, 6> address_{};
    // A frame with its VLAN tag put back, as long as a record can carry.
    std::array<uint8_t, kMaxFrameBytes> tagged_{};
};

} // namespace sniffer
