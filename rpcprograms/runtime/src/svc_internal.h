// svc_internal.h - the service side's inner parts: the transport behind each
// SVCXPRT, the process-wide table of transports and registered programs, and
// the request path from a received message to a dispatch routine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "kvrpc.h"
#include "rpc_message.h"
#include "socket_util.h"

namespace kvrpc::detail {

class Transport {
  public:
    Transport(UniqueFd fd, Transport *parent);
    virtual ~Transport() = default;
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    // poll() events this transport waits for now.
    virtual short PollEvents() const = 0;
    // Works on readiness; false when the transport is to be closed.
    virtual bool OnReady(short revents) = 0;
    // Sends the reply to the current request; false when it cannot be encoded or sent.
    virtual bool SendReply(const ReplyBody &body) = 0;

    SVCXPRT handle;
    UniqueFd fd;
    Transport *const parent;     // the listener of an accepted connection
    std::atomic<int> owner{0};   // the service loop that serves it; written under the table lock

    // The request being dispatched; written and read by the owning loop only.
    uint32_t xid = 0;
    std::span<const uint8_t> arguments;
    sockaddr_in caller{};
};

// Runs one received message: header checks, the error replies the runtime
// gives itself, the dispatch routine.
void HandleRequest(Transport &transport, std::span<const uint8_t> message);

// The process-wide service state.
struct ServiceState {
    ServiceState();

    struct Callout {
        u_int prog;
        u_int vers;
        dispatch_t dispatch;
    };

    std::mutex lock; // guards transports and callouts
    std::vector<std::unique_ptr<Transport>> transports;
    std::vector<Callout> callouts;
    std::atomic<uint64_t> generation{0}; // bumped on every change of transports

    // eventfd, readable from svc_exit until svc_run_ex has ended: the one
    // record of a pending exit, so that no flag can disagree with it.
    UniqueFd exitEvent;
    UniqueFd changedEvent; // eventfd, wakes loop 0 when transports were added
};
ServiceState &State();

// Takes a transport into the table (a connection goes to its listener's loop).
Transport *AddTransport(std::unique_ptr<Transport> transport);
// Closes a transport and every connection accepted by it.
void RemoveTransport(Transport *transport);

} // namespace kvrpc::detail
