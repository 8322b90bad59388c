// replay_source.cpp - playing a capture file into the ring.
#include "replay_source.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace sniffer {
namespace {

// Frames per Run, so that control requests are answered between batches.
constexpr int kBatch = 256;
// How often a fast replay looks for room again while the ring is full.
constexpr int kRoomPollMs = 1;

int64_t MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

std::unique_ptr<ReplaySource> ReplaySource::Open(const ReplayAdapter &adapter, bool fast, const DayClock &clock,
                                                 int *error, std::string *problem) {
    std::unique_ptr<ReplaySource> source(new ReplaySource(adapter, fast, clock));
    std::string why;
    errno = 0;
    if (source->reader_.Open(adapter.path.c_str(), &why) != 1) {
        *error = errno != 0 ? errno : EINVAL;
        *problem = "replay adapter " + adapter.name + ": " + why;
        return nullptr;
    }
    return source;
}

void ReplaySource::Start() {
    started_ = true;
    startMs_ = MonotonicMs();
}

bool ReplaySource::LoadNext() {
    qmx::ReadStatus status;
    // A record without bytes carries no frame and could never become a ring
    // record (length 0 marks the wrap): it is passed over.
    do {
        status = reader_.Next(&held_);
    } while (status == qmx::ReadStatus::Frame && held_.data.empty());
    if (status == qmx::ReadStatus::Frame) {
        if (!firstLoaded_) {
            firstLoaded_ = true;
            firstTimestamp_ = held_.timestamp;
        }
        // Times that go back (a file that crosses midnight, or a damaged
        // one) play without a pause rather than out of order.
        const int64_t offset = static_cast<int64_t>(held_.timestamp) - firstTimestamp_;
        heldOffsetMs_ = std::max(heldOffsetMs_, offset);
        holding_ = true;
        return true;
    }
    if (status == qmx::ReadStatus::CutShort) {
        std::fprintf(stderr, "snifferd: %s: %s ends inside a record; the replay ends before it\n",
                     adapter_.name.c_str(), adapter_.path.c_str());
    } else if (status == qmx::ReadStatus::Error) {
        std::fprintf(stderr, "snifferd: %s: reading %s failed; the replay ends here\n", adapter_.name.c_str(),
                     adapter_.path.c_str());
    }
    return false;
}

int ReplaySource::TimeoutMs() const {
    if (!started_ || ended_) return -1;
    if (fast_) return waitingForRoom_ ? kRoomPollMs : 0;
    if (!holding_) return 0;
    const int64_t wait = DueMs() - MonotonicMs();
    return static_cast<int>(std::clamp<int64_t>(wait, 0, INT_MAX));
}

void ReplaySource::Run(FrameDelivery &delivery) {
    if (!started_ || ended_) return;
    for (int n = 0; n < kBatch; ++n) {
        if (!holding_ && !LoadNext()) {
            ended_ = true;
            break;
        }
        if (fast_) {
            waitingForRoom_ = delivery.Passes(held_.data) && !delivery.HasRoom(held_.data);
            if (waitingForRoom_) break;
        } else if (DueMs() > MonotonicMs()) {
            break;
        }
        delivery.Offer(held_.data, clock_.Now());
        holding_ = false;
    }
    delivery.Signal();
}

} // namespace sniffer
