// mapperd_main.cpp - the port mapper service: start-up in order, the service
// loop, and the end. Every failure ends the program with exit code 1, and so
// does the end of the loop (idle shutdown, or SIGTERM/SIGINT from outside);
// a port 111 that cannot be bound is also explained on standard error. As
// the machine's port mapper (--system-service, the systemd unit) it never
// ends by itself, and an end asked for from outside is a success: a service
// manager then tells a real failure from a stop, and restarts on the first.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "pmap_service.h"
#include "settings.h"
#include "started_file.h"
#include "zephrane/version.h"
#include "zephrane/terminal_text.h"

namespace mapperd {
namespace {

constexpr int kExitCode = 1;
constexpr int kUsageExitCode = 2; // an argument it does not take
constexpr int kStoppedExitCode = 0;
constexpr const char *kSystemServiceOption = "--system-service";

const char kUsage[] =
    "Usage: mapperd [--system-service | --help | --version]\n"
    "The ONC RPC port mapper (program 100000, version 2) on UDP and TCP port 111.\n"
    "Serves until SIGTERM or SIGINT, or until it has been idle with no program\n"
    "registered for the delay ShutDown under\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\DLLS\\Rpc32\\Mapperd (seconds, default 5,\n"
    "0 never). Port 111 needs root or CAP_NET_BIND_SERVICE, and must be free:\n"
    "another port mapper (rpcbind) cannot serve beside it.\n"
    "Exit status: 1 when it ends, whether it served or could not start; 2 for an\n"
    "argument it does not take.\n"
    "--system-service: as the machine's port mapper (the systemd unit): no idle\n"
    "end whatever ShutDown says, and status 0 after SIGTERM or SIGINT; 1 still\n"
    "means it could not start or serve.\n";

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

// Binds port 111; says why it cannot, since the common causes (another port
// mapper, no privilege) each have their own remedy.
bool BindToPortMapperPort(int fd, const char *transport) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(kvrpc::PMAPPORT);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        return true;
    }
    const int error = errno;
    if (error == EADDRINUSE) {
        std::fprintf(stderr,
                     "mapperd: %s port 111 is in use: another port mapper (rpcbind?) is serving; "
                     "stop it first (systemctl stop rpcbind.socket rpcbind.service)\n",
                     transport);
    } else if (error == EACCES) {
        std::fprintf(stderr, "mapperd: %s port 111 needs root or CAP_NET_BIND_SERVICE\n", transport);
    } else {
        std::fprintf(stderr, "mapperd: %s port 111: %s\n", transport, std::strerror(error));
    }
    return false;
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

// systemService: no idle end, and an end of the loop counts as a stop.
int Run(bool systemService) {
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
        std::fprintf(stderr, "mapperd: %s\n", zephrane::terminal::Escaped(problem).c_str());
        return kExitCode;
    }

    // 2. The UDP socket on port 111, broadcasts allowed (CALLIT may come as one).
    SocketHolder udpSocket{::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)};
    const int one = 1;
    if (udpSocket.fd < 0 || ::setsockopt(udpSocket.fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        !BindToPortMapperPort(udpSocket.fd, "UDP")) {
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
        !BindToPortMapperPort(tcpSocket.fd, "TCP")) {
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
    const uint32_t delay = systemService ? 0 : ReadShutDownDelay();
    if (delay != 0) {
        service.idle = std::make_unique<IdleShutdown>(std::chrono::seconds(delay), EndLoopFromIdleThread);
    }

    // 6. Serve: the started file tells clients we do.
    bool served = false;
    if (InstallSignalHandlers() && started.Create()) {
        kvrpc::svc_run_ex(kvrpc::SVC_RUN_THREADED);
        served = true;
    }
    // 7. The end: no more "started" (the file goes with `started`), everything released.
    service.idle.reset();
    kvrpc::svc_destroy(tcp);
    kvrpc::svc_destroy(service.udp);
    InstallService(nullptr);
    return served && systemService ? kStoppedExitCode : kExitCode;
}

} // namespace
} // namespace mapperd

int main(int argc, char **argv) {
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "mapperd", mapperd::kUsage); status >= 0) {
        return status;
    }
    const bool systemService = argc == 2 && std::strcmp(argv[1], mapperd::kSystemServiceOption) == 0;
    if (argc > 2 || (argc == 2 && !systemService)) {
        std::fprintf(stderr, "mapperd: takes no argument but --system-service, --help or --version\n%s",
                     mapperd::kUsage);
        return mapperd::kUsageExitCode;
    }
    try {
        return mapperd::Run(systemService);
    } catch (...) {
        // No memory or no thread for the idle shutdown: a start-up failure like any other.
        return mapperd::kExitCode;
    }
}
