// svc_tcp.cpp - the TCP service transports: a listener that accepts
// connections, and one transport per connection that rebuilds request
// records from whatever arrives (never blocking on a slow peer) and queues
// its replies until the socket takes them.
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "record_marking.h"
#include "svc_internal.h"
#include "xdr_internal.h"

namespace kvrpc {
namespace detail {
namespace {

constexpr int kAcceptsPerWake = 16;
constexpr size_t kReadChunk = 64 * 1024;

class TcpConnection final : public Transport {
  public:
    TcpConnection(UniqueFd socket, Transport *listener, const sockaddr_in &peer, size_t fragmentSize,
                  size_t recordLimit)
        : Transport(std::move(socket), listener), assembler_(recordLimit) {
        caller = peer;
        handle.xp_port = listener->handle.xp_port;
        xdrrec_create(&replies_, static_cast<u_int>(fragmentSize), 0, this, nullptr,
                      &TcpConnection::Queue);
        replies_.x_op = XDR_ENCODE;
    }
    ~TcpConnection() override { xdr_destroy(&replies_); }

    short PollEvents() const override { return pending_.empty() ? POLLIN : POLLOUT; }

    bool OnReady(short) override {
        if (!Flush()) {
            return false;
        }
        if (!pending_.empty()) {
            return true; // read no more requests until the replies are out
        }
        thread_local std::vector<uint8_t> chunk(kReadChunk);
        const ssize_t got = ::recv(fd.get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got == 0) {
            return false; // the peer closed the connection
        }
        if (got < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        std::span<const uint8_t> input(chunk.data(), static_cast<size_t>(got));
        while (!input.empty()) {
            size_t used = 0;
            const auto step = assembler_.Feed(input, used);
            input = input.subspan(used);
            if (step == RecordAssembler::Step::TooLarge) {
                return false; // a record beyond the limit: the stream cannot be followed
            }
            if (step == RecordAssembler::Step::Record) {
                HandleRequest(*this, assembler_.record());
            }
        }
        return Flush();
    }

    bool SendReply(const ReplyBody &body) override {
        if (!EncodeReply(&replies_, xid, body)) {
            RecordDiscardOutput(&replies_);
            return false;
        }
        return xdrrec_endofrecord(&replies_) != 0;
    }

  private:
    static int Queue(void *handle, char *bytes, int length) {
        auto *self = static_cast<TcpConnection *>(handle);
        self->pending_.insert(self->pending_.end(), bytes, bytes + length);
        return length;
    }

    // Sends what the socket takes now; false when the connection failed.
    bool Flush() {
        while (!pending_.empty()) {
            const ssize_t sent = ::send(fd.get(), pending_.data(), pending_.size(),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                return errno == EAGAIN || errno == EINTR;
            }
            pending_.erase(pending_.begin(), pending_.begin() + sent);
        }
        return true;
    }

    RecordAssembler assembler_;
    XDR replies_{};
    std::vector<uint8_t> pending_; // framed replies not yet taken by the socket
};

class TcpListener final : public Transport {
  public:
    TcpListener(UniqueFd socket, size_t fragmentSize, size_t recordLimit)
        : Transport(std::move(socket), nullptr), fragmentSize_(fragmentSize),
          recordLimit_(recordLimit) {}

    short PollEvents() const override { return POLLIN; }

    bool OnReady(short) override {
        for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
            sockaddr_in peer{};
            socklen_t size = sizeof peer;
            UniqueFd accepted(::accept4(fd.get(), reinterpret_cast<sockaddr *>(&peer), &size,
                                        SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!accepted.valid()) {
                break; // none waiting, or one that went away before it was taken
            }
            const int one = 1;
            ::setsockopt(accepted.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            AddTransport(std::make_unique<TcpConnection>(std::move(accepted), this, peer,
                                                         fragmentSize_, recordLimit_));
        }
        return true;
    }

    bool SendReply(const ReplyBody &) override { return false; }

  private:
    size_t fragmentSize_;
    size_t recordLimit_;
};

} // namespace
} // namespace detail

SVCXPRT *svctcp_create(int sock, u_short port, u_int sendsize, u_int recvsize) {
    detail::UniqueFd fd = detail::OpenServiceSocket(sock, SOCK_STREAM, port);
    if (!fd.valid() || ::listen(fd.get(), SOMAXCONN) != 0) {
        if (sock >= 0) {
            fd.release(); // a failed call leaves the caller's socket open
        }
        return nullptr;
    }
    const u_short boundPort = detail::LocalPort(fd.get());
    auto transport = std::make_unique<detail::TcpListener>(
        std::move(fd), sendsize == 0 ? detail::kDefaultFragmentSize : sendsize,
        recvsize == 0 ? detail::kDefaultServiceRecordLimit : recvsize);
    transport->handle.xp_port = boundPort;
    return &detail::AddTransport(std::move(transport))->handle;
}

} // namespace kvrpc
