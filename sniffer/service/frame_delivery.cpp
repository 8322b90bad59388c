// frame_delivery.cpp - filter, number, append or drop, count, wake.
#include "frame_delivery.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sniffer {
namespace {

std::span<const uint8_t> CutToRecord(std::span<const uint8_t> frame) {
    return frame.first(std::min<size_t>(frame.size(), kMaxFrameBytes));
}

} // namespace

FrameDelivery::Outcome FrameDelivery::Offer(std::span<const uint8_t> frame, uint32_t timestamp) {
    ++counters_.received;
    if (frame.empty() || !filter_.Passes(frame)) {
        ++counters_.filtered;
        return Outcome::Filtered;
    }
    const uint32_t sequence = nextSequence_++;
    if (!ring_.Append(sequence, timestamp, CutToRecord(frame))) {
        ++counters_.dropped;
        return Outcome::Dropped;
    }
    ++counters_.delivered;
    unsignalled_ = true;
    return Outcome::Delivered;
}

bool FrameDelivery::HasRoom(std::span<const uint8_t> frame) const {
    return ring_.HasRoom(static_cast<uint32_t>(CutToRecord(frame).size()));
}

void FrameDelivery::Signal() {
    if (!unsignalled_) return;
    unsignalled_ = false;
    // The event is the client's descriptor and may be blocking: a write to
    // a counter at its maximum would then wait until the client reads it,
    // and the service with it. Only a counter that can take one more is
    // written; a full one wakes the reader already.
    pollfd room{dataEvent_, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&room, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1 || (room.revents & POLLOUT) == 0) return;
    const uint64_t one = 1;
    ssize_t written;
    do {
        written = ::write(dataEvent_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
}

} // namespace sniffer
