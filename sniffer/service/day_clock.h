// day_clock.h - frame time stamps: milliseconds since local midnight of the
// day of the bind, for live and replayed frames alike. A capture that runs
// past midnight keeps counting from the bind's midnight, so stamps never go
// back within one bind.
#pragma once

#include <time.h>

#include <cstdint>

namespace sniffer {

class DayClock {
public:
    // The clock of a bind made now.
    static DayClock StartingToday();
    explicit DayClock(time_t midnight) : midnight_(midnight) {}

    // The stamp of a moment of the real-time clock: 0 before the midnight,
    // 2^32-1 from about 49 days after it.
    uint32_t Milliseconds(const timespec &moment) const;
    uint32_t Now() const;

    time_t midnight() const { return midnight_; }

private:
    time_t midnight_;
};

} // namespace sniffer
