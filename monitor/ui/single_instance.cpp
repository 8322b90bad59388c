// single_instance.cpp - the instance lock and the "come forward" socket.
#include "single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zephrane/runtime_folder.h"

namespace qmx::ui {

namespace {

constexpr char kRaiseRequest = 'R';
// A first instance that holds the lock may not listen yet; a second one
// keeps asking for this long.
constexpr int kConnectAttempts = 40;
constexpr int kConnectPauseMs = 50;

bool FillAddress(const std::string &path, sockaddr_un *address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool AskToComeForward(const std::string &path) {
    sockaddr_un address;
    if (!FillAddress(path, &address)) return false;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        zephrane::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd) return false;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            return ::send(fd.get(), &kRaiseRequest, 1, MSG_NOSIGNAL) == 1;
        }
        ::usleep(kConnectPauseMs * 1000);
    }
    return false;
}

} // namespace

SingleInstance::SingleInstance(std::string name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (listen_) ::unlink(socketPath_.c_str());
}

SingleInstance::Outcome SingleInstance::Claim(std::string *problem) {
    const std::string directory = zephrane::RuntimeDirectory();
    if (int error = zephrane::PrepareRuntimeDirectory(directory, problem); error != 0) return Outcome::Unavailable;
    socketPath_ = zephrane::SocketPath(name_);
    lock_ = zephrane::TakeServiceLock(name_);
    if (!lock_) {
        if (errno != EWOULDBLOCK) {
            *problem = "cannot take the instance lock: " + std::string(std::strerror(errno));
            return Outcome::Unavailable;
        }
        if (AskToComeForward(socketPath_)) return Outcome::OtherRaised;
        *problem = "another instance holds the lock but does not answer";
        return Outcome::OtherRaised;
    }
    // The lock is ours, so a socket file left there is from an instance
    // that has ended.
    ::unlink(socketPath_.c_str());
    sockaddr_un address;
    if (!FillAddress(socketPath_, &address)) {
        *problem = "runtime directory path too long";
        return Outcome::First;
    }
    zephrane::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), 4) != 0) {
        *problem = "cannot listen for other instances: " + std::string(std::strerror(errno));
        return Outcome::First;
    }
    listen_ = std::move(fd);
    return Outcome::First;
}

bool SingleInstance::TakeRequest() {
    zephrane::UniqueFd peer(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer) return false;
    // The request is one byte sent right after the connect; a peer that
    // sends nothing within a moment is not waited for.
    pollfd ready{peer.get(), POLLIN, 0};
    if (::poll(&ready, 1, 200) != 1) return false;
    char request = 0;
    return ::recv(peer.get(), &request, 1, MSG_DONTWAIT) == 1 && request == kRaiseRequest;
}

} // namespace qmx::ui
