// forward_table.h - the calls CALLIT has forwarded and not yet seen answered:
// the xid the port mapper gave the forwarded call, who asked (address and
// xid) and where the call went. Bounded in size and in time: an entry past
// its time-out, or the oldest when the table is full, is dropped without a
// word, as an unanswered CALLIT is.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mapperd {

using ForwardClock = std::chrono::steady_clock;

struct PendingCall {
    uint32_t ownXid;
    sockaddr_in caller;
    sockaddr_in local; // the address the caller asked, which answers it
    uint32_t callerXid;
    uint16_t targetPort; // host order
    ForwardClock::time_point deadline;
};

class ForwardTable {
  public:
    ForwardTable(size_t capacity, ForwardClock::duration timeout);

    // Records a call forwarded at `now`.
    void Add(uint32_t ownXid, const sockaddr_in &caller, const sockaddr_in &local, uint32_t callerXid,
             uint16_t targetPort, ForwardClock::time_point now);
    // The call that a reply with `ownXid` from `fromPort` answers, taken out
    // of the table; none when no such call waits (or it timed out).
    std::optional<PendingCall> Take(uint32_t ownXid, uint16_t fromPort, ForwardClock::time_point now);
    bool Contains(uint32_t ownXid) const;
    size_t size() const { return calls_.size(); }

  private:
    void DropExpired(ForwardClock::time_point now);

    size_t capacity_;
    ForwardClock::duration timeout_;
    std::vector<PendingCall> calls_; // oldest first; all share one time-out, so also by deadline
};

} // namespace mapperd
