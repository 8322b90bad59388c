// service_loop.cpp - listening, admitting the client, and the poll loop that
// serves its requests and runs the capture source.
#include "service_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "client_session.h"
#include "service_messages.h"
#include "sniffer/runtime_paths.h"
#include "zephrane/unique_fd.h"

namespace sniffer {

using zephrane::UniqueFd;

namespace {

UniqueFd Listen(const std::string &path, std::string *problem) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        *problem = path + ": path too long for a socket";
        return UniqueFd();
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!listener) {
        *problem = std::string("socket: ") + std::strerror(errno);
        return listener;
    }
    // The service lock is held, so a socket file left here is stale.
    ::unlink(path.c_str());
    const mode_t old = ::umask(0177);
    int bound = ::bind(listener.get(), reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::umask(old);
    if (bound != 0 || ::listen(listener.get(), 4) != 0) {
        *problem = path + ": " + std::strerror(errno);
        listener.reset();
    }
    return listener;
}

UniqueFd TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return UniqueFd(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
}

void ReportReady(int readyFd) {
    if (readyFd < 0) return;
    const char ready = 'R';
    ssize_t n;
    do {
        n = ::write(readyFd, &ready, 1);
    } while (n < 0 && errno == EINTR);
    ::close(readyFd);
}

// Accepts a pending connection; refuses it (closing it) unless `admit` and
// the peer is the user who started the service or root.
UniqueFd Accept(int listener, bool admit) {
    // A client that does not read its replies must not stall the service:
    // the connection does not block, and a reply that finds the client's
    // queue full is dropped (the client's request then times out).
    UniqueFd peer(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer) return peer;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        Say("refused a connection whose user cannot be told: %s", std::strerror(errno));
        return UniqueFd();
    }
    if (credentials.uid != ::getuid() && credentials.uid != 0) {
        Say("refused a connection from user %u (process %d): only the user who started the service (%u) or root "
            "may connect",
            static_cast<unsigned>(credentials.uid), static_cast<int>(credentials.pid),
            static_cast<unsigned>(::getuid()));
        return UniqueFd();
    }
    if (!admit) {
        Say("refused a second client (process %d): one client at a time", static_cast<int>(credentials.pid));
        return UniqueFd();
    }
    return peer;
}

bool Readable(const pollfd &p) { return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0; }

// Waits for the first admitted client; invalid on time-out or a signal.
UniqueFd WaitForClient(int listener, int signals) {
    int waited = 0;
    const int step = 1000;
    while (waited < kFirstClientWaitMs) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {signals, POLLIN, 0}};
        int n = ::poll(fds, 2, step);
        if (n < 0 && errno != EINTR) return UniqueFd();
        if (n == 0) waited += step;
        if (Readable(fds[1])) return UniqueFd();
        if (Readable(fds[0])) {
            UniqueFd client = Accept(listener, true);
            if (client) return client;
        }
    }
    Say("no client connected within %d s; ending", kFirstClientWaitMs / 1000);
    return UniqueFd();
}

void Serve(ClientSession &session, int listener, int signals) {
    for (;;) {
        pollfd fds[4] = {{session.clientDescriptor(), POLLIN, 0},
                         {listener, POLLIN, 0},
                         {signals, POLLIN, 0},
                         {session.sourceDescriptor(), POLLIN, 0}};
        const nfds_t count = fds[3].fd >= 0 ? 4 : 3;
        int n = ::poll(fds, count, session.sourceTimeoutMs());
        if (n < 0) {
            if (errno == EINTR) continue;
            Say("poll: %s", std::strerror(errno));
            return;
        }
        if (Readable(fds[2])) return;
        if (Readable(fds[0]) && !session.HandleRequest()) return;
        if (Readable(fds[1])) Accept(listener, false);
        session.RunSource();
    }
}

} // namespace

int RunService(const ServiceSettings &settings) {
    ::signal(SIGPIPE, SIG_IGN);
    std::string problem;
    const std::string directory = RuntimeDirectory();
    if (PrepareRuntimeDirectory(directory, &problem) != 0) {
        Say("%s", problem.c_str());
        return 1;
    }
    UniqueFd lock = TakeServiceLock(settings.name);
    if (!lock) {
        if (errno == EWOULDBLOCK)
            Say("a capture service for %s already runs", settings.name.c_str());
        else
            Say("%s: %s", LockPath(settings.name).c_str(), std::strerror(errno));
        return 1;
    }
    const std::string path = SocketPath(settings.name);
    UniqueFd listener = Listen(path, &problem);
    if (!listener) {
        Say("%s", problem.c_str());
        return 1;
    }
    UniqueFd signals = TerminationSignals();
    ReportReady(settings.readyFd);

    if (UniqueFd client = WaitForClient(listener.get(), signals.get())) {
        ClientSession session(std::move(client), settings);
        Serve(session, listener.get(), signals.get());
    }
    // The lock is still held, so the socket file is still this service's.
    ::unlink(path.c_str());
    return 0;
}

} // namespace sniffer
