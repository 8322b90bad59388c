// driver_state.h - the library's state: one DriverState per process, the
// platform of the last connect attempt, and the adapter enumeration, all
// guarded by one lock that every export takes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pktlink.h"
#include "platform/device.h"
#include "platform/event.h"
#include "platform/service.h"
#include "platform/thread.h"
#include "reader_thread.h"
#include "sniffer/adapter_list.h"

namespace pktlink {

enum StateFlag : uint32_t { STATE_CONNECTED = 1u << 0, STATE_BOUND = 1u << 1 };

// The platform a connect takes: the service path (a capture service that
// the library starts and stops).
inline constexpr int kPlatformService = 2;

// How long an unbind waits for the reader thread to end.
inline constexpr int kUnbindWaitMs = 5000;

// Cleared as a whole after a failed connect and after a disconnect.
struct DriverState {
    uint32_t flags = 0;
    // The bound adapter's stop word, startEvent and ring live in its session,
    // which the reader thread shares (see reader_thread.h).
    std::shared_ptr<BindSession> session;
    platform::Device device;
    platform::Thread readerThread;
    std::shared_ptr<platform::Event> dataEvent;
    FrameCallback callback = nullptr;
    FrameCallbackEx callbackEx = nullptr;
    void *context = nullptr;
    platform::Service service;
};

// The adapter list of an enumeration, taken at ADAPTER_FIRST.
struct AdapterEnumeration {
    std::optional<std::vector<sniffer::AdapterInfo>> adapters;
    size_t next = 0;
};

struct Library {
    std::mutex lock;
    DriverState state;
    // 0 before the first connect and after a disconnect; kept by a failed connect.
    int platform = 0;
    AdapterEnumeration enumeration;
};

Library &TheLibrary();

// Sets the calling thread's last-error value; the result an export returns.
int Fail(uint32_t code);

// Stops the reader thread (waiting at most kUnbindWaitMs) and sends the
// unbind request. The caller holds the lock and has checked STATE_BOUND.
void UnbindLocked(DriverState &state);

} // namespace pktlink
