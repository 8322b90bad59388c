// single_instance.cpp - the instance lock and the "come forward" socket.
#include "single_instance.h"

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
    zephrane::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (::sendto(fd.get(), &kRaiseRequest, 1, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&address),
                     sizeof address) == 1)
            return true;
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
    // Requests are datagrams: a peer that connects and sends nothing, as a
    // stream socket would allow, has nothing to hold the window's thread with.
    zephrane::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        *problem = "cannot listen for other instances: " + std::string(std::strerror(errno));
        return Outcome::First;
    }
    listen_ = std::move(fd);
    return Outcome::First;
}

bool SingleInstance::TakeRequest() {
    // Takes every datagram queued, without waiting: one raise request among
    // them is enough, and whatever else came is dropped.
    bool raise = false;
    char request[16];
    ssize_t n;
    while ((n = ::recv(listen_.get(), request, sizeof request, MSG_DONTWAIT)) >= 0)
        if (n == 1 && request[0] == kRaiseRequest) raise = true;
    return raise;
}

} // namespace qmx::ui
