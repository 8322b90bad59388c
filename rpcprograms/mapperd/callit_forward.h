// callit_forward.h - CALLIT, the indirect call: forwarded over UDP to the
// program's port on this machine without waiting for it. The forwarded call
// goes out once from a socket of its own with an xid of its own; when the
// target answers, the caller gets the port and the results under its xid.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "forward_table.h"
#include "kvrpc.h"

namespace mapperd {

struct PortMapperService;

// Calls waiting for their target at most, and how long each waits.
inline constexpr size_t kForwardTableCapacity = 128;
inline constexpr auto kForwardTimeout = std::chrono::seconds(5);
// Largest reply datagram a CALLIT gets: the receive buffer that classic RPC
// clients keep for a UDP reply. Longer results are not forwarded.
inline constexpr size_t kMaxCallitReply = 8800;

// Whether a call to (prog, proc) may be forwarded. The forwarded call comes
// from 127.0.0.1, which services of file sharing, locking, status and NIS
// (and the port mapper itself) trust more than a remote caller: only their
// NULL procedure passes.
bool ForwardAllowed(kvrpc::u_int prog, kvrpc::u_int proc);

class Forwarder {
  public:
    Forwarder();
    ~Forwarder();
    Forwarder(const Forwarder &) = delete;
    Forwarder &operator=(const Forwarder &) = delete;

    // The socket for forwarded calls, on 127.0.0.1, watched by the service
    // loop; replies go out on `udp`. False on failure.
    bool Open(kvrpc::SVCXPRT *udp);
    // The CALLIT procedure.
    void Forward(PortMapperService &service, kvrpc::SVCXPRT *xprt);

  private:
    static void RepliesReady(int fd, void *self);
    void TakeReplies();
    void AnswerCaller(const PendingCall &call, char *results, kvrpc::u_int length);
    uint32_t FreshXid();

    kvrpc::SVCXPRT *udp_ = nullptr;
    int sock_ = -1;
    std::mutex lock_; // guards everything below
    ForwardTable pending_;
    uint32_t nextXid_;
    std::vector<char> arguments_; // allocated once: the largest datagram each
    std::vector<char> message_;
    std::vector<char> reply_;
};

} // namespace mapperd
