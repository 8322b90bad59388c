// peer_owner.cpp - asks the kernel which user owns the socket a loopback
// request came from. The socket lives in this network namespace (loopback
// never leaves it), so a dump of the protocol's sockets finds it by its
// address and port. When none or several sockets of different users match
// (SO_REUSEADDR lets others bind the same port), the owner is unknown.
#include "peer_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace mapperd {
namespace {

// TCP states of a socket that can have sent a request now: not listening,
// not in TIME_WAIT (whose mini sockets report uid 0) and not half-open.
constexpr uint32_t kTcpTimeWait = 6;
constexpr uint32_t kTcpListen = 10;
constexpr uint32_t kTcpNewSynRecv = 12;
constexpr uint32_t kUsableTcpStates =
    ~((1u << kTcpTimeWait) | (1u << kTcpListen) | (1u << kTcpNewSynRecv));

struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// Owns the netlink socket of one query.
struct DiagSocket {
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    ~DiagSocket() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool Matches(const inet_diag_msg &socket, const sockaddr_in &caller, int protocol, uint16_t servicePort) {
    if (socket.idiag_family != AF_INET || socket.id.idiag_sport != caller.sin_port) {
        return false;
    }
    const uint32_t local = socket.id.idiag_src[0];
    if (local != caller.sin_addr.s_addr && local != htonl(INADDR_ANY)) {
        return false;
    }
    // A connected socket must be connected to us; a UDP socket may be unconnected.
    const uint16_t remotePort = ntohs(socket.id.idiag_dport);
    return remotePort == servicePort || (protocol == IPPROTO_UDP && remotePort == 0);
}

} // namespace

bool IsLoopback(const sockaddr_in &address) {
    return address.sin_family == AF_INET && (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

Owner OwnerOfCaller(const sockaddr_in &caller, int protocol, uint16_t servicePort) {
    if (!IsLoopback(caller)) {
        return Owner::Unknown();
    }
    DiagSocket diag;
    if (diag.fd < 0) {
        return Owner::Unknown();
    }
    Request request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = static_cast<uint8_t>(protocol);
    request.body.idiag_states = protocol == IPPROTO_TCP ? kUsableTcpStates : ~0u;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.fd, &request, sizeof request, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request)) {
        return Owner::Unknown();
    }
    std::optional<uid_t> found;
    bool ambiguous = false;
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(diag.fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return Owner::Unknown();
        }
        size_t left = static_cast<size_t>(got);
        for (auto *message = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_type == NLMSG_DONE) {
                return found && !ambiguous ? Owner::User(*found) : Owner::Unknown();
            }
            if (message->nlmsg_type == NLMSG_ERROR) {
                return Owner::Unknown();
            }
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                continue;
            }
            inet_diag_msg socket;
            std::memcpy(&socket, NLMSG_DATA(message), sizeof socket);
            if (!Matches(socket, caller, protocol, servicePort)) {
                continue;
            }
            if (found && *found != socket.idiag_uid) {
                ambiguous = true;
            }
            found = socket.idiag_uid;
        }
    }
}

} // namespace mapperd
