// clnt_udp.cpp - the UDP client: one datagram per call, sent again after
// every retry interval until a reply with the call's xid arrives or the
// time-out passes. The socket is connected, so only the server's datagrams
// are read and a refused port fails the call at once.
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "clnt_internal.h"
#include "rpc_message.h"
#include "socket_util.h"
#include "xdr_internal.h"

namespace kvrpc {
namespace {

using detail::Clock;

class UdpClient final : public detail::ClientTransport {
  public:
    UdpClient(detail::UniqueFd owned, int sock, u_int prog, u_int vers, Clock::duration retry)
        : owned_(std::move(owned)), sock_(sock), prog_(prog), vers_(vers), retry_(retry),
          request_(kMaxUdpDatagram), reply_(kMaxUdpDatagram + 1) {}

    clnt_stat Call(u_int proc, xdrproc_t inproc, void *in, xdrproc_t outproc, void *out,
                   timeval timeout) override {
        const uint32_t xid = detail::NextXid();
        XDR encoder;
        xdrmem_create(&encoder, reinterpret_cast<char *>(request_.data()),
                      static_cast<u_int>(request_.size()), XDR_ENCODE);
        if (!detail::EncodeCallHeader(&encoder, xid, prog_, vers_, proc) || !inproc(&encoder, in)) {
            return RPC_CANTENCODEARGS;
        }
        const size_t length = request_.size() - encoder.x_handy;
        const auto deadline = Clock::now() + detail::DurationOf(timeout, detail::kDefaultCallTimeout);
        for (;;) {
            if (::send(sock_, request_.data(), length, MSG_NOSIGNAL) < 0) {
                return errno == ECONNREFUSED ? RPC_CANTRECV : RPC_CANTSEND;
            }
            const auto resendAt = std::min(Clock::now() + retry_, deadline);
            for (;;) {
                const auto waited = detail::WaitFor(sock_, false, resendAt);
                if (waited == detail::Wait::Failed) {
                    return RPC_CANTRECV;
                }
                if (waited == detail::Wait::TimedOut) {
                    break;
                }
                const ssize_t got = ::recv(sock_, reply_.data(), reply_.size(), MSG_DONTWAIT);
                if (got < 0) {
                    if (errno == EAGAIN || errno == EINTR) {
                        continue;
                    }
                    return RPC_CANTRECV;
                }
                XDR decoder;
                detail::DecodeFrom(&decoder, std::span(reply_).first(static_cast<size_t>(got)));
                u_int replyXid = 0;
                if (!xdr_u_int(&decoder, &replyXid) || replyXid != xid) {
                    continue; // a late reply to an earlier call, or noise
                }
                const clnt_stat status = detail::DecodeReplyAfterXid(&decoder);
                if (status != RPC_SUCCESS) {
                    return status;
                }
                if (!outproc(&decoder, out)) {
                    xdr_free(outproc, out);
                    return RPC_CANTDECODERES;
                }
                return RPC_SUCCESS;
            }
            if (Clock::now() >= deadline) {
                return RPC_TIMEDOUT;
            }
        }
    }

  private:
    detail::UniqueFd owned_; // set when this client made the socket
    int sock_;
    u_int prog_;
    u_int vers_;
    Clock::duration retry_;
    std::vector<uint8_t> request_;
    std::vector<uint8_t> reply_;
};

} // namespace

CLIENT *clntudp_create(sockaddr_in *raddr, u_int prog, u_int vers, timeval wait, int *sockp) {
    detail::UniqueFd owned;
    const int sock = detail::OpenClientSocket(raddr, prog, vers, SOCK_DGRAM, sockp, owned);
    if (sock < 0 || ::connect(sock, reinterpret_cast<const sockaddr *>(raddr), sizeof *raddr) != 0) {
        return nullptr;
    }
    const auto retry = detail::DurationOf(wait, detail::kDefaultRetryInterval);
    *sockp = sock;
    return detail::WrapClient(std::make_unique<UdpClient>(std::move(owned), sock, prog, vers, retry));
}

} // namespace kvrpc
