// capture_source.h - where a bind's frames come from: a kernel interface
// (packet_source.h) or a capture file played by a replay adapter
// (replay_source.h). The service's loop polls the source's descriptor, or
// waits the time the source asks for, and then lets it run.
#pragma once

#include <array>
#include <cstdint>

#include "address_filter.h"
#include "frame_delivery.h"

namespace sniffer {

class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    // Frames flow from Start on (the bind's IOCTL_PKT_START).
    virtual void Start() = 0;
    // A descriptor to poll for input, or -1.
    virtual int pollDescriptor() const = 0;
    // Milliseconds until the source wants to run without input: 0 now, -1
    // not before its descriptor is readable.
    virtual int TimeoutMs() const = 0;
    // Hands the frames that are ready to the delivery, a bounded batch per
    // call so that control requests are not kept waiting.
    virtual void Run(FrameDelivery &delivery) = 0;

    virtual std::array<uint8_t, 6> hardwareAddress() const = 0;
    // Frames the kernel dropped since the last call.
    virtual uint64_t TakeKernelDrops() = 0;
    // The filter's items changed (a source may have the kernel apply them).
    virtual void FilterChanged(const AddressFilter &filter) = 0;
};

} // namespace sniffer
