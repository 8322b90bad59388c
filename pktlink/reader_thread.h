// reader_thread.h - the thread that drains the frame ring of a bind and
// calls the program's frame callback for each frame.
//
// What a bind shares with its reader thread lives in a BindSession that both
// hold: the stop word, the start event, the ring's mapping, the data event
// and a watch of the connection. A thread that the unbind gave up waiting for
// (its callback did not return within the limit) keeps the session, and so
// its ring and events, until it ends; a later bind gets a session of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "pktlink.h"
#include "platform/event.h"
#include "sniffer/shared_memory.h"
#include "zephrane/unique_fd.h"

namespace pktlink {

struct BindSession {
    // 1 asks the thread to end; read before each wait and each callback.
    std::atomic<int32_t> stop{0};
    // Written by the thread when it ends by itself, before stop is seen:
    // ECONNRESET when the service hung up, EBADMSG for a damaged ring.
    std::atomic<uint32_t> endReason{0};
    // Signalled by the bind once it has completed (or failed, with stop 1).
    platform::Event startEvent;
    // The connection's data event, which the service signals.
    std::shared_ptr<platform::Event> dataEvent;
    // A descriptor of the connection: the thread ends when the service hangs up.
    zephrane::UniqueFd connectionWatch;
    // Set by the bind before it signals startEvent; the thread reads them after.
    sniffer::MappedRegion region;
    uint32_t ringAddress = 0;
    FrameCallback callback = nullptr;
    FrameCallbackEx callbackEx = nullptr;
    void *context = nullptr;

    // The ring from its header to the end of the region.
    std::span<uint8_t> ring() const { return region.bytes().subspan(ringAddress); }
};

// How long the thread sleeps on the data event before it looks at stop and
// pending again.
inline constexpr int kReaderPollMs = 1000;

// The reader thread, in its two variants: one calls `callback`, the other
// `callbackEx` with the context first.
void ReaderThread(std::shared_ptr<BindSession> session);
void ReaderThreadEx(std::shared_ptr<BindSession> session);

} // namespace pktlink
