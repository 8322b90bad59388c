// device.cpp - the connection to the capture service and its requests.
#include "device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "last_error.h"
#include "sniffer/control_channel.h"
#include "sniffer/runtime_paths.h"

namespace pktlink::platform {
namespace {

// A service that does not answer a request within this time is taken as failed.
constexpr int kReplyTimeoutMs = 10000;

int64_t MonotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool Fail(int error) {
    SetLastError(static_cast<uint32_t>(error));
    return false;
}

} // namespace

bool Device::Open(std::string_view driverName) {
    const std::string path = sniffer::SocketPath(driverName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return Fail(ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    zephrane::UniqueFd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!sock) return Fail(errno);
    if (::connect(sock.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return Fail(errno);
    // Frames and filters go only to a service of this user or of root.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(sock.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return Fail(errno);
    if (peer.uid != ::geteuid() && peer.uid != 0) return Fail(EACCES);
    // Replies are awaited with poll (AwaitReply); a send that cannot go out
    // within the limit fails too.
    timeval limit{kReplyTimeoutMs / 1000, 0};
    ::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    socket_ = std::move(sock);
    lastSequence_ = 0;
    return true;
}

void Device::Close() {
    if (!socket_) return;
    ::shutdown(socket_.get(), SHUT_RDWR);
    socket_.reset();
}

uint32_t Device::NextSequence() {
    if (++lastSequence_ == 0) ++lastSequence_;
    return lastSequence_;
}

int Device::AwaitReply(uint32_t sequence, sniffer::Message &reply) {
    const int64_t deadline = MonotonicMs() + kReplyTimeoutMs;
    for (;;) {
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0) return ETIMEDOUT;
        pollfd p{socket_.get(), POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ETIMEDOUT;
        if (int e = sniffer::ReceiveMessage(socket_.get(), reply); e != 0) return e;
        // A late reply to a request given up on; its descriptor is closed.
        if (reply.header.sequence == sequence) return 0;
    }
}

bool Device::PostRequest(uint32_t code) {
    if (!socket_) return Fail(EBADF);
    if (int e = sniffer::SendMessage(socket_.get(), code, NextSequence(), 0, {}); e != 0) return Fail(e);
    return true;
}

bool Device::ControlRequest(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output, int attachFd,
                            zephrane::UniqueFd *received) {
    if (!socket_) return Fail(EBADF);
    const uint32_t sequence = NextSequence();
    if (int e = sniffer::SendMessage(socket_.get(), code, sequence, 0, input, attachFd); e != 0)
        return Fail(e == EAGAIN ? ETIMEDOUT : e);
    sniffer::Message reply;
    if (int e = AwaitReply(sequence, reply); e != 0) return Fail(e);
    if (reply.header.code != code) return Fail(EPROTO);
    if (reply.header.status != 0) return Fail(static_cast<int>(reply.header.status));
    if (reply.header.length != output.size()) return Fail(EPROTO);
    if (!output.empty()) std::memcpy(output.data(), reply.payload.data(), output.size());
    if (received != nullptr) *received = std::move(reply.attached);
    return true;
}

zephrane::UniqueFd Device::HangupWatch() const {
    return zephrane::UniqueFd(socket_ ? ::fcntl(socket_.get(), F_DUPFD_CLOEXEC, 0) : -1);
}

} // namespace pktlink::platform
