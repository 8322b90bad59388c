// clnt_tcp.cpp - the TCP client: calls and replies as records on one
// connection; replies with another xid (late answers to timed-out calls)
// are skipped.
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "clnt_internal.h"
#include "rpc_message.h"
#include "socket_util.h"
#include "xdr_internal.h"

namespace kvrpc {
namespace {

using detail::Clock;

constexpr std::chrono::seconds kConnectTimeout{5};

class TcpClient final : public detail::ClientTransport {
  public:
    TcpClient(detail::UniqueFd owned, int sock, u_int prog, u_int vers, u_int sendsz, u_int recvsz)
        : owned_(std::move(owned)), sock_(sock), prog_(prog), vers_(vers) {
        xdrrec_create(&stream_, sendsz, recvsz, this, &TcpClient::ReadIt, &TcpClient::WriteIt);
    }
    ~TcpClient() override { xdr_destroy(&stream_); }
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    clnt_stat Call(u_int proc, xdrproc_t inproc, void *in, xdrproc_t outproc, void *out,
                   timeval timeout) override {
        deadline_ = Clock::now() + detail::DurationOf(timeout, detail::kDefaultCallTimeout);
        timedOut_ = false;
        const uint32_t xid = detail::NextXid();
        stream_.x_op = XDR_ENCODE;
        if (!detail::EncodeCallHeader(&stream_, xid, prog_, vers_, proc) || !inproc(&stream_, in)) {
            detail::RecordDiscardOutput(&stream_);
            return RPC_CANTENCODEARGS;
        }
        if (!xdrrec_endofrecord(&stream_)) {
            return timedOut_ ? RPC_TIMEDOUT : RPC_CANTSEND;
        }
        stream_.x_op = XDR_DECODE;
        for (;;) {
            u_int replyXid = 0;
            if (!xdr_u_int(&stream_, &replyXid)) {
                xdrrec_skiprecord(&stream_);
                return timedOut_ ? RPC_TIMEDOUT : RPC_CANTRECV;
            }
            if (replyXid == xid) {
                break;
            }
            xdrrec_skiprecord(&stream_);
        }
        clnt_stat status = detail::DecodeReplyAfterXid(&stream_);
        if (status == RPC_SUCCESS && !outproc(&stream_, out)) {
            xdr_free(outproc, out);
            status = RPC_CANTDECODERES;
        }
        xdrrec_skiprecord(&stream_);
        return status;
    }

  private:
    static int ReadIt(void *handle, char *buffer, int length) {
        auto *self = static_cast<TcpClient *>(handle);
        for (;;) {
            const auto waited = detail::WaitFor(self->sock_, false, self->deadline_);
            if (waited != detail::Wait::Ready) {
                self->timedOut_ = waited == detail::Wait::TimedOut;
                return -1;
            }
            const ssize_t got = ::recv(self->sock_, buffer, static_cast<size_t>(length), MSG_DONTWAIT);
            if (got >= 0) {
                return static_cast<int>(got);
            }
            if (errno != EAGAIN && errno != EINTR) {
                return -1;
            }
        }
    }

    static int WriteIt(void *handle, char *buffer, int length) {
        auto *self = static_cast<TcpClient *>(handle);
        for (;;) {
            const ssize_t sent =
                ::send(self->sock_, buffer, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0) {
                return static_cast<int>(sent);
            }
            if (errno != EAGAIN && errno != EINTR) {
                return -1;
            }
            const auto waited = detail::WaitFor(self->sock_, true, self->deadline_);
            if (waited != detail::Wait::Ready) {
                self->timedOut_ = waited == detail::Wait::TimedOut;
                return -1;
            }
        }
    }

    detail::UniqueFd owned_; // set when this client made the socket
    int sock_;
    u_int prog_;
    u_int vers_;
    XDR stream_{};
    Clock::time_point deadline_{};
    bool timedOut_ = false;
};

// Connects a non-blocking socket, waiting at most kConnectTimeout.
bool ConnectWithin(int sock, const sockaddr_in &address) {
    if (::connect(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    if (detail::WaitFor(sock, true, Clock::now() + kConnectTimeout) != detail::Wait::Ready) {
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

} // namespace

CLIENT *clnttcp_create(sockaddr_in *raddr, u_int prog, u_int vers, int *sockp, u_int sendsz,
                       u_int recvsz) {
    detail::UniqueFd owned;
    const int sock = detail::OpenClientSocket(raddr, prog, vers, SOCK_STREAM, sockp, owned);
    if (sock < 0) {
        return nullptr;
    }
    // A socket the caller gave is connected already.
    if (owned.valid() && !ConnectWithin(sock, *raddr)) {
        return nullptr;
    }
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *sockp = sock;
    return detail::WrapClient(
        std::make_unique<TcpClient>(std::move(owned), sock, prog, vers, sendsz, recvsz));
}

} // namespace kvrpc
