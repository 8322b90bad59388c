// replay_source.cpp - playing a capture file into the ring.
#include "replay_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "service_messages.h"
#include "zephrane/unique_fd.h"

namespace sniffer {

using zephrane::UniqueFd;

namespace {

// Frames per Run, so that control requests are answered between batches.
constexpr int kBatch = 256;
// Empty records passed over per look for the next frame.
constexpr int kEmptyRecordsPerLoad = 4096;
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
    auto fail = [&](int code, const std::string &why) {
        *error = code;
        *problem = "replay adapter " + adapter.name + ": " + why;
        return nullptr;
    };
    // The file is opened without waiting (a FIFO would block the open until
    // a writer came, and the service with it) and only a regular file is
    // played; the reader then opens that same file through the descriptor.
    UniqueFd file(::open(adapter.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0) {
        const int code = errno;
        return fail(code, "cannot open " + adapter.path + ": " + std::strerror(code));
    }
    if (S_ISDIR(st.st_mode)) return fail(EISDIR, "cannot read " + adapter.path + ": " + std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(EINVAL, adapter.path + " is not a regular file");

    std::unique_ptr<ReplaySource> source(new ReplaySource(adapter, fast, clock));
    const std::string opened = "/proc/self/fd/" + std::to_string(file.get());
    std::string why;
    errno = 0;
    if (source->reader_.Open(opened.c_str(), &why) != 1) {
        const int code = errno != 0 ? errno : EINVAL;
        // The reader names the path it opened; the user knows the file by its own.
        for (size_t at = why.find(opened); at != std::string::npos; at = why.find(opened, at + adapter.path.size()))
            why.replace(at, opened.size(), adapter.path);
        return fail(code, why);
    }
    return source;
}

void ReplaySource::Start() {
    started_ = true;
    startMs_ = MonotonicMs();
}

ReplaySource::Load ReplaySource::LoadNext() {
    qmx::ReadStatus status;
    // A record without bytes carries no frame and could never become a ring
    // record (length 0 marks the wrap): it is passed over, a bounded number
    // per call, so that a file of nothing but empty records cannot hold the
    // service's loop.
    int skipped = 0;
    while ((status = reader_.Next(&held_)) == qmx::ReadStatus::Frame && held_.data.empty()) {
        if (++skipped == kEmptyRecordsPerLoad) return Load::Later;
    }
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
        return Load::Held;
    }
    if (status == qmx::ReadStatus::CutShort) {
        Say("%s: %s ends inside a record; the replay ends before it", adapter_.name.c_str(), adapter_.path.c_str());
    } else if (status == qmx::ReadStatus::Error) {
        Say("%s: reading %s failed; the replay ends here", adapter_.name.c_str(), adapter_.path.c_str());
    }
    return Load::Ended;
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
        if (!holding_) {
            const Load load = LoadNext();
            if (load == Load::Ended) ended_ = true;
            if (load != Load::Held) break;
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
