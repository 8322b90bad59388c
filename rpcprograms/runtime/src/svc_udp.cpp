// svc_udp.cpp - the UDP service transport: one request per datagram, the
// reply sent back to the datagram's sender.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "svc_internal.h"

namespace kvrpc {
namespace detail {
namespace {

// Datagrams taken per wake-up before the loop looks at other transports.
constexpr int kDatagramsPerWake = 16;

class UdpTransport final : public Transport {
  public:
    explicit UdpTransport(UniqueFd socket)
        : Transport(std::move(socket), nullptr), request_(kMaxUdpDatagram + 1),
          reply_(kMaxUdpDatagram) {}

    short PollEvents() const override { return POLLIN; }

    bool OnReady(short) override {
        for (int taken = 0; taken < kDatagramsPerWake; ++taken) {
            socklen_t size = sizeof caller;
            const ssize_t got = ::recvfrom(fd.get(), request_.data(), request_.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr *>(&caller), &size);
            if (got < 0) {
                // Nothing more queued, or an error report for an earlier reply.
                break;
            }
            HandleRequest(*this, std::span(request_).first(static_cast<size_t>(got)));
        }
        return true;
    }

    bool SendReply(const ReplyBody &body) override { return SendReplyTo(caller, xid, body); }

    // Also called from other threads for replies that waited (forwarded
    // calls), so the reply buffer is taken under a lock.
    bool SendReplyTo(const sockaddr_in &to, uint32_t replyXid, const ReplyBody &body) override {
        std::lock_guard guard(replyLock_);
        XDR encoder;
        xdrmem_create(&encoder, reinterpret_cast<char *>(reply_.data()),
                      static_cast<u_int>(reply_.size()), XDR_ENCODE);
        if (!EncodeReply(&encoder, replyXid, body)) {
            return false;
        }
        const size_t length = reply_.size() - encoder.x_handy;
        return ::sendto(fd.get(), reply_.data(), length, MSG_NOSIGNAL | MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr *>(&to), sizeof to) ==
               static_cast<ssize_t>(length);
    }

  private:
    std::vector<uint8_t> request_;
    std::mutex replyLock_;
    std::vector<uint8_t> reply_; // guarded by replyLock_
};

} // namespace
} // namespace detail

SVCXPRT *svcudp_create(int sock, u_short port) {
    detail::UniqueFd fd = detail::OpenServiceSocket(sock, SOCK_DGRAM, port);
    if (!fd.valid()) {
        return nullptr;
    }
    const u_short boundPort = detail::LocalPort(fd.get());
    auto transport = std::make_unique<detail::UdpTransport>(std::move(fd));
    transport->handle.xp_port = boundPort;
    return &detail::AddTransport(std::move(transport))->handle;
}

} // namespace kvrpc
