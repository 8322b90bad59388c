// device.cpp - the connection to the capture service and its requests.
#include "device.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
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
constexpr int kReplyTimeoutSeconds = 10;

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
    sniffer::UniqueFd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!sock) return Fail(errno);
    if (::connect(sock.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return Fail(errno);
    // Frames and filters go only to a service of this user or of root.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(sock.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return Fail(errno);
    if (peer.uid != ::geteuid() && peer.uid != 0) return Fail(EACCES);
    timeval limit{kReplyTimeoutSeconds, 0};
    ::setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    socket_ = std::move(sock);
    return true;
}

void Device::Close() {
    if (!socket_) return;
    ::shutdown(socket_.get(), SHUT_RDWR);
    socket_.reset();
}

bool Device::ControlRequest(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output, int attachFd,
                            sniffer::UniqueFd *received) {
    if (!socket_) return Fail(EBADF);
    if (int e = sniffer::SendMessage(socket_.get(), code, 0, input, attachFd); e != 0) return Fail(e);
    sniffer::Message reply;
    if (int e = sniffer::ReceiveMessage(socket_.get(), reply); e != 0) return Fail(e == EAGAIN ? ETIMEDOUT : e);
    if (reply.header.code != code) return Fail(EPROTO);
    if (reply.header.status != 0) return Fail(static_cast<int>(reply.header.status));
    if (reply.header.length != output.size()) return Fail(EPROTO);
    if (!output.empty()) std::memcpy(output.data(), reply.payload.data(), output.size());
    if (received != nullptr) *received = std::move(reply.attached);
    return true;
}

sniffer::UniqueFd Device::HangupWatch() const {
    return sniffer::UniqueFd(socket_ ? ::fcntl(socket_.get(), F_DUPFD_CLOEXEC, 0) : -1);
}

} // namespace pktlink::platform
