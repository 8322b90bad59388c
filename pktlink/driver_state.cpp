// driver_state.cpp - the process's one library state, and the unbind that
// both NmUnbindAdapter and NmDisconnectDriver perform.
#include "driver_state.h"

#include "platform/last_error.h"
#include "sniffer_protocol.h"

namespace pktlink {

Library &TheLibrary() {
    static Library library;
    return library;
}

int Fail(uint32_t code) {
    platform::SetLastError(code);
    return 0;
}

void UnbindLocked(DriverState &state) {
    state.session->stop.store(1, std::memory_order_release);
    // Wakes a thread that sleeps on the data event, so that it sees stop now
    // rather than at the end of its wait.
    state.dataEvent->Signal();
    // A thread whose callback does not return in time, or the reader thread
    // itself unbinding from its callback, is left to end by itself.
    if (!state.readerThread.WaitForEnd(kUnbindWaitMs)) state.readerThread.Abandon();
    state.session.reset();
    state.device.ControlRequest(sniffer::IOCTL_PKT_UNBIND, {}, {});
    state.flags &= ~STATE_BOUND;
}

} // namespace pktlink
