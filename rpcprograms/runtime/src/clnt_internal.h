// clnt_internal.h - what the UDP and TCP clients share: the call interface
// behind CLIENT and the default time-outs.
#pragma once

#include <chrono>
#include <memory>

#include "kvrpc.h"
#include "socket_util.h"

namespace kvrpc::detail {

inline constexpr std::chrono::seconds kDefaultRetryInterval{1};
inline constexpr std::chrono::seconds kDefaultCallTimeout{5};

class ClientTransport {
  public:
    virtual ~ClientTransport() = default;
    virtual clnt_stat Call(u_int proc, xdrproc_t inproc, void *in, xdrproc_t outproc, void *out,
                           timeval timeout) = 0;
};

// Wraps a transport into a CLIENT handed to the caller (ended by clnt_destroy).
CLIENT *WrapClient(std::unique_ptr<ClientTransport> transport);

// The socket of a new client: fills in a zero port from the port mapper of
// that address, then takes *sockp or, with RPC_ANYSOCK, makes a socket of
// `type` held by `owned`; prepared (non-blocking). -1 on failure.
int OpenClientSocket(sockaddr_in *raddr, u_int prog, u_int vers, int type, const int *sockp,
                     UniqueFd &owned);

} // namespace kvrpc::detail
