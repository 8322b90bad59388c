// control_channel.cpp - sending and receiving framed messages with an
// optional descriptor over a Unix SOCK_SEQPACKET socket.
#include "sniffer/control_channel.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

namespace sniffer {

int SendMessage(int socket, uint32_t code, uint32_t sequence, uint32_t status, std::span<const uint8_t> payload,
                int attachFd) {
    if (payload.size() > kMaxPayload) return EMSGSIZE;
    MessageHeader header{code, status, static_cast<uint32_t>(payload.size()), sequence};
    iovec parts[2] = {{&header, sizeof header},
                      {const_cast<uint8_t *>(payload.data()), payload.size()}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = payload.empty() ? 1 : 2;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (attachFd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &attachFd, sizeof(int));
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return errno;
    return static_cast<size_t>(sent) == sizeof header + payload.size() ? 0 : EPROTO;
}

namespace {

// Takes the descriptors out of a received packet's control data: the one
// expected descriptor into out, false (every descriptor closed) when the
// control data holds anything else.
bool TakeDescriptors(msghdr &msg, UniqueFd &out) {
    bool wellFormed = true;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) {
            wellFormed = false;
            continue;
        }
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            if (!out.valid() && wellFormed) {
                out.reset(fd);
            } else {
                UniqueFd extra(fd);
                wellFormed = false;
            }
        }
    }
    if (!wellFormed) out.reset();
    return wellFormed;
}

} // namespace

int ReceiveMessage(int socket, Message &out) {
    out.attached.reset();
    // One byte more than the largest message, to see a packet that is too long.
    uint8_t buffer[sizeof(MessageHeader) + kMaxPayload + 1];
    iovec part{buffer, sizeof buffer};
    // Room for several descriptors, so that extra ones are received (and
    // closed) rather than left to be cut off by MSG_CTRUNC.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    bool descriptorsOk = TakeDescriptors(msg, out.attached);
    if (got == 0) return ECONNRESET;
    out.header = {};
    if (static_cast<size_t>(got) >= sizeof(MessageHeader)) std::memcpy(&out.header, buffer, sizeof(MessageHeader));
    if (!descriptorsOk || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        static_cast<size_t>(got) < sizeof(MessageHeader)) {
        out.attached.reset();
        return EPROTO;
    }
    size_t payload = static_cast<size_t>(got) - sizeof(MessageHeader);
    if (payload > kMaxPayload || payload != out.header.length) {
        out.attached.reset();
        return EPROTO;
    }
    out.payload.fill(0);
    std::memcpy(out.payload.data(), buffer + sizeof(MessageHeader), payload);
    return 0;
}

} // namespace sniffer
