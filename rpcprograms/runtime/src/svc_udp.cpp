// svc_udp.cpp - the UDP service transport: one request per datagram, the
// reply sent back to the datagram's sender from the address the datagram
// was sent to. A host with several addresses (or 127.0.0.2 on loopback)
// would otherwise answer from the address its routing picks, and clients
// on connected sockets, which take datagrams from the address they called
// only, would never see the reply.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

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
          reply_(kMaxUdpDatagram) {
        local.sin_family = AF_INET;
        local.sin_port = htons(LocalPort(fd.get()));
    }

    short PollEvents() const override { return POLLIN; }

    bool OnReady(short) override {
        for (int taken = 0; taken < kDatagramsPerWake; ++taken) {
            iovec data{request_.data(), request_.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
            msghdr message{};
            message.msg_name = &caller;
            message.msg_namelen = sizeof caller;
            message.msg_iov = &data;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t got = ::recvmsg(fd.get(), &message, MSG_DONTWAIT);
            if (got < 0) {
                // Nothing more queued, or an error report for an earlier reply.
                break;
            }
            local = LocalAddressOf(message);
            HandleRequest(*this, std::span(request_).first(static_cast<size_t>(got)));
        }
        return true;
    }

    bool SendReply(const ReplyBody &body) override { return SendReplyTo(caller, local.sin_addr, xid, body); }

    // Also called from other threads for replies that waited (forwarded
    // calls), so the reply buffer is taken under a lock.
    bool SendReplyTo(const sockaddr_in &to, const in_addr &from, uint32_t replyXid, const ReplyBody &body) override {
        std::lock_guard guard(replyLock_);
        XDR encoder;
        xdrmem_create(&encoder, reinterpret_cast<char *>(reply_.data()),
                      static_cast<u_int>(reply_.size()), XDR_ENCODE);
        if (!EncodeReply(&encoder, replyXid, body)) {
            return false;
        }
        const size_t length = reply_.size() - encoder.x_handy;
        iovec data{reply_.data(), length};
        sockaddr_in destination = to;
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        if (from.s_addr != htonl(INADDR_ANY)) {
            // The source address only; the routing picks the interface.
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr *header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = IPPROTO_IP;
            header->cmsg_type = IP_PKTINFO;
            header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
            in_pktinfo info{};
            info.ipi_spec_dst = from;
            std::memcpy(CMSG_DATA(header), &info, sizeof info);
        }
        return ::sendmsg(fd.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(length);
    }

  private:
    // The address that answers: the kernel's ipi_spec_dst is the request's
    // destination for a unicast to this host, and the receiving interface's
    // address for a broadcast (which cannot be a source). The port stays.
    sockaddr_in LocalAddressOf(msghdr &message) const {
        sockaddr_in address = local;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO &&
                header->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                address.sin_addr = info.ipi_spec_dst;
            }
        }
        return address;
    }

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
    // Tells each request's destination address, to answer from it.
    const int one = 1;
    if (::setsockopt(fd.get(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0) {
        if (sock >= 0) {
            fd.release(); // a failed call leaves the caller's socket open
        }
        return nullptr;
    }
    auto transport = std::make_unique<detail::UdpTransport>(std::move(fd));
    transport->handle.xp_port = boundPort;
    return &detail::AddTransport(std::move(transport))->handle;
}

} // namespace kvrpc
