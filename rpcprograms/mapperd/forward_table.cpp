// forward_table.cpp - the table of forwarded calls.
#include "forward_table.h"

#include <algorithm>

namespace mapperd {

ForwardTable::ForwardTable(size_t capacity, ForwardClock::duration timeout)
    : capacity_(std::max<size_t>(capacity, 1)), timeout_(timeout) {
    calls_.reserve(capacity_);
}

void ForwardTable::DropExpired(ForwardClock::time_point now) {
    const auto firstLive = std::find_if(calls_.begin(), calls_.end(),
                                        [now](const PendingCall &c) { return c.deadline > now; });
    calls_.erase(calls_.begin(), firstLive);
}

void ForwardTable::Add(uint32_t ownXid, const sockaddr_in &caller, const sockaddr_in &local, uint32_t callerXid,
                       uint16_t targetPort, ForwardClock::time_point now) {
    DropExpired(now);
    if (calls_.size() >= capacity_) {
        calls_.erase(calls_.begin()); // full: the oldest caller goes unanswered
    }
    calls_.push_back({ownXid, caller, local, callerXid, targetPort, now + timeout_});
}

std::optional<PendingCall> ForwardTable::Take(uint32_t ownXid, uint16_t fromPort, ForwardClock::time_point now) {
    DropExpired(now);
    const auto found = std::find_if(calls_.begin(), calls_.end(), [&](const PendingCall &c) {
        return c.ownXid == ownXid && c.targetPort == fromPort;
    });
    if (found == calls_.end()) {
        return std::nullopt;
    }
    const PendingCall call = *found;
    calls_.erase(found);
    return call;
}

bool ForwardTable::Contains(uint32_t ownXid) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const PendingCall &c) { return c.ownXid == ownXid; });
}

} // namespace mapperd
