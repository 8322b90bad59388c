// event.h - an auto-reset event: an eventfd that a wait resets. The same
// descriptor is what the library hands to the service with a bind, so that
// the service signals it.
#pragma once

#include "zephrane/unique_fd.h"

namespace pktlink::platform {

class Event {
public:
    enum class WaitResult { Signalled, TimedOut, DeviceLost, Failed };

    // Creates a new event, not signalled; false (errno set) on failure.
    bool Create();
    bool valid() const { return fd_.valid(); }
    bool Signal();
    // Waits at most timeoutMs (-1: without limit) for a signal, which the
    // wait consumes. With watch >= 0 it also ends, with DeviceLost, when the
    // peer of that socket has hung up.
    WaitResult Wait(int timeoutMs, int watch = -1);
    // The descriptor to hand to the service.
    int descriptor() const { return fd_.get(); }

private:
    zephrane::UniqueFd fd_;
};

} // namespace pktlink::platform
