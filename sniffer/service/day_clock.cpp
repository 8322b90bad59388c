// day_clock.cpp - milliseconds since the bind day's local midnight.
#include "day_clock.h"

#include <algorithm>

#include "capture_file.h"

namespace sniffer {

DayClock DayClock::StartingToday() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return DayClock(qmx::LocalMidnight(qmx::LocalCaptureTime(now.tv_sec, 0)));
}

uint32_t DayClock::Milliseconds(const timespec &moment) const {
    const int64_t ms = (static_cast<int64_t>(moment.tv_sec) - midnight_) * 1000 + moment.tv_nsec / 1000000;
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX));
}

uint32_t DayClock::Now() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Milliseconds(now);
}

} // namespace sniffer
