// frame_delivery.h - the path of every captured or replayed frame into the
// ring: the address filter, the sequence number, the ring append (or the
// drop when the ring has no room), the counters, and the wake-up of the
// library's reader through the eventfd of the bind.
#pragma once

#include <cstdint>
#include <span>

#include "address_filter.h"
#include "day_clock.h"
#include "ring_writer.h"
#include "sniffer_protocol.h"

namespace sniffer {

class FrameDelivery {
public:
    enum class Outcome { Filtered, Delivered, Dropped };

    // All three outlive the delivery; the event is the bind's eventfd.
    FrameDelivery(RingWriter &ring, const AddressFilter &filter, int dataEvent)
        : ring_(ring), filter_(filter), dataEvent_(dataEvent) {}

    // One frame as the source saw it; bytes past kMaxFrameBytes are cut.
    // A frame that passes the filter takes the next sequence number (from 1)
    // whether or not the ring has room, so a drop shows as a gap. An empty
    // frame carries nothing and counts as filtered.
    Outcome Offer(std::span<const uint8_t> frame, uint32_t timestamp);

    // Whether a frame passes the filter, and whether the ring has room for
    // it now: what a source that must not drop asks before it offers.
    bool Passes(std::span<const uint8_t> frame) const { return filter_.Passes(frame); }
    bool HasRoom(std::span<const uint8_t> frame) const;

    // Wakes the reader when records were added since the last call.
    void Signal();

    // received, filtered, delivered and dropped (the rest is the session's).
    const CaptureStatistics &counters() const { return counters_; }

private:
    RingWriter &ring_;
    const AddressFilter &filter_;
    int dataEvent_;
    uint32_t nextSequence_ = 1;
    bool unsignalled_ = false;
    CaptureStatistics counters_{};
};

} // namespace sniffer
