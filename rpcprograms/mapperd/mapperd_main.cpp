// mapperd_main.cpp - the port mapper service: start-up in order, the service
// loop, and the end. Every failure ends the program with exit code 1, and so
// does the end of the loop (idle shutdown, or SIGTERM/SIGINT from outside).
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "pmap_service.h"
#include "settings.h"
#include "started_file.h"

namespace mapperd {
namespace {

constexpr int kExitCode = 1;

// Owns a socket until a transport takes it.
struct SocketHolder {
    int fd = -1;
    ~SocketHolder() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release() { return std::exchange(fd, -1); }
};

bool BindToPortMapperPort(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(kvrpc::PMAPPORT);
    return ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

// The "started" file's path.
bool StartedPath(std::string &path) {
    char buffer[4096];
    if (!kvrpc::pmap_startedpath(buffer, sizeof buffer)) {
        return false;
    }
    path = buffer;
    return true;
}

void EndLoopOnSignal(int) { kvrpc::svc_exit(); }

void EndLoopFromIdleThread() { kvrpc::svc_exit(); }

bool InstallSignalHandlers() {
    struct sigaction action{};
    action.sa_handler = EndLoopOnSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

int Run() {
    // 1. The "started" file: a stale one would tell clients we serve already.
    // A folder we may not use is the one failure that says why: nothing else
    // would tell the user what to change.
    std::string startedPath;
    StartedFile started;
    std::string problem;
    if (!StartedPath(startedPath)) {
        return kExitCode;
    }
    if (!started.Prepare(startedPath, &problem)) {
        std::fprintf(stderr, "mapperd: %s\n", problem.c_str());
        return kExitCode;
    }

    // 2. The UDP socket on port 111, broadcasts allowed (CALLIT may come as one).
    SocketHolder udpSocket{::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)};
    const int one = 1;
    if (udpSocket.fd < 0 || ::setsockopt(udpSocket.fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        !BindToPortMapperPort(udpSocket.fd)) {
        return kExitCode;
    }

    // 3. The list with the UDP entry, the UDP transport and its registration.
    PortMapperService service;
    service.table.Append({kvrpc::PMAPPROG, kvrpc::PMAPVERS, IPPROTO_UDP, kvrpc::PMAPPORT});
    InstallService(&service);
    service.udp = kvrpc::svcudp_create(udpSocket.release(), kvrpc::PMAPPORT);
    if (service.udp == nullptr ||
        !kvrpc::svc_register(service.udp, kvrpc::PMAPPROG, kvrpc::PMAPVERS, PortMapperDispatch, 0)) {
        return kExitCode;
    }

    // 4. The TCP socket on port 111, its entry at the head, the TCP transport.
    SocketHolder tcpSocket{::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
    if (tcpSocket.fd < 0 || ::setsockopt(tcpSocket.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        !BindToPortMapperPort(tcpSocket.fd)) {
        kvrpc::svc_destroy(service.udp);
        return kExitCode;
    }
    service.table.Prepend({kvrpc::PMAPPROG, kvrpc::PMAPVERS, IPPROTO_TCP, kvrpc::PMAPPORT});
    kvrpc::SVCXPRT *tcp = kvrpc::svctcp_create(tcpSocket.release(), kvrpc::PMAPPORT, 0, 0);
    if (tcp == nullptr ||
        !kvrpc::svc_register(tcp, kvrpc::PMAPPROG, kvrpc::PMAPVERS, PortMapperDispatch, 0)) {
        kvrpc::svc_destroy(tcp);
        kvrpc::svc_destroy(service.udp);
        return kExitCode;
    }

    // CALLIT's own socket, watched by the loop that serves UDP.
    if (!service.forwarder.Open(service.udp)) {
        kvrpc::svc_destroy(tcp);
        kvrpc::svc_destroy(service.udp);
        return kExitCode;
    }
    kvrpc::svc_limits limits{};
    limits.idle_seconds = ReadConnectionTimeout();
    kvrpc::svc_setlimits(&limits);

    // 5. The idle delay and, unless it is 0, the idle shutdown thread.
    const uint32_t delay = ReadShutDownDelay();
    if (delay != 0) {
        service.idle = std::make_unique<IdleShutdown>(std::chrono::seconds(delay), EndLoopFromIdleThread);
    }

    // 6. Serve: the started file tells clients we do.
    if (InstallSignalHandlers() && started.Create()) {
        kvrpc::svc_run_ex(kvrpc::SVC_RUN_THREADED);
    }
    // 7. The end: no more "started" (the file goes with `started`), everything released.
    service.idle.reset();
    kvrpc::svc_destroy(tcp);
    kvrpc::svc_destroy(service.udp);
    InstallService(nullptr);
    return kExitCode;
}

} // namespace
} // namespace mapperd

int main() {
    try {
        return mapperd::Run();
    } catch (...) {
        // No memory or no thread for the idle shutdown: a start-up failure like any other.
        return mapperd::kExitCode;
    }
}
