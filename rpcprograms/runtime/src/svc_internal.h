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
    // Sends a reply to another request than the current one (UDP only),
    // from the local address `from` (0.0.0.0: the one the kernel picks).
    virtual bool SendReplyTo(const sockaddr_in &, const in_addr &, uint32_t, const ReplyBody &) { return false; }
    // When the loop must call OnDeadline without readiness (time-outs).
    virtual Clock::time_point Deadline() const { return Clock::time_point::max(); }
    // The deadline has passed; false when the transport is to be closed.
    virtual bool OnDeadline(Clock::time_point) { return true; }
    // Whether threaded mode gives it a loop of its own (listeners and
    // datagram transports do; connections and watched inputs do not).
    virtual bool ServedOnItsOwnLoop() const { return parent == nullptr; }

    SVCXPRT handle;
    UniqueFd fd;
    Transport *const parent;     // the listener of an accepted connection
    std::atomic<int> owner{0};   // the service loop that serves it; written under the table lock
    // Set by another transport of the same loop (a listener making room):
    // the loop closes it after the current round.
    std::atomic<bool> closeRequested{false};

    // The request being dispatched; written and read by the owning loop only.
    uint32_t xid = 0;
    std::span<const uint8_t> arguments;
    sockaddr_in caller{};
    // The local address that answers the request: the one it was sent to
    // (for a broadcast, the receiving interface's), with this transport's port.
    sockaddr_in local{};
};

// Runs one received message: header checks, the error replies the runtime
// gives itself, the dispatch routine.
void HandleRequest(Transport &transport, std::span<const uint8_t> message);

// The process-wide service state.
struct ServiceState {
    ServiceState();

    // A port mapper entry that svc_register made.
    struct Mapped {
        u_int protocol;
        u_short port;
    };
    struct Callout {
        u_int prog;
        u_int vers;
        dispatch_t dispatch;
        std::vector<Mapped> mapped; // what svc_unregister may take back
    };

    std::mutex lock; // guards transports and callouts
    std::vector<std::unique_ptr<Transport>> transports;
    std::vector<Callout> callouts;
    std::atomic<uint64_t> generation{0}; // bumped on every change of transports

    // eventfd, readable from svc_exit until svc_run_ex has ended: the one
    // record of a pending exit, so that no flag can disagree with it.
    UniqueFd exitEvent;
    UniqueFd changedEvent; // eventfd, wakes loop 0 when transports were added

    // svc_limits, read by the TCP transports at every use.
    std::atomic<u_int> maxConnections{256};
    std::atomic<u_int> maxPerPeer{32};
    std::atomic<u_int> idleSeconds{30};
    std::atomic<u_int> maxUnsentBytes{16 * 1024};
};
ServiceState &State();

// Takes a transport into the table (a connection goes to its listener's loop).
Transport *AddTransport(std::unique_ptr<Transport> transport);
// Closes a transport and every connection accepted by it.
void RemoveTransport(Transport *transport);

} // namespace kvrpc::detail
