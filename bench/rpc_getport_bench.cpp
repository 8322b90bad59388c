// rpc_getport_bench.cpp - GETPORT calls per second against mapperd and against
// rpcbind, each on port 111 of a network namespace of its own, over UDP and
// TCP, from one client and from 8 clients at once, over loopback. Prints the
// figures and mapperd's rate relative to rpcbind's; asserts nothing.
//
//   rpc_getport_bench [seconds per figure, default 2]
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kvrpc.h"
#include "netns_fixture.h"
#include "zephrane/version.h"

namespace {

using Clock = std::chrono::steady_clock;
using kvrpc::testing::ChildProcess;
using kvrpc::testing::Netns;

constexpr kvrpc::pmap kQueried{300000, 1, IPPROTO_UDP, 900};
constexpr long kMaxCallsPerClient = 50'000'000; // a bound on the loop, never reached in practice

bool JoinNamespace(const std::string &name) {
    const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    const bool joined = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return joined;
}

kvrpc::CLIENT *PortMapperClient(bool tcp) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(kvrpc::PMAPPORT);
    int sock = kvrpc::RPC_ANYSOCK;
    return tcp ? kvrpc::clnttcp_create(&address, kvrpc::PMAPPROG, kvrpc::PMAPVERS, &sock, 0, 0)
               : kvrpc::clntudp_create(&address, kvrpc::PMAPPROG, kvrpc::PMAPVERS, timeval{1, 0}, &sock);
}

// One client's loop: GETPORT until the deadline; the number of good answers.
long CallUntil(const std::string &netns, bool tcp, Clock::time_point start, Clock::time_point deadline) {
    if (!JoinNamespace(netns)) {
        return -1;
    }
    kvrpc::CLIENT *client = PortMapperClient(tcp);
    if (client == nullptr) {
        return -1;
    }
    std::this_thread::sleep_until(start);
    long good = 0;
    for (long i = 0; i < kMaxCallsPerClient && Clock::now() < deadline; ++i) {
        kvrpc::pmap query = kQueried;
        kvrpc::u_int port = 0;
        if (kvrpc::clnt_call(client, kvrpc::PMAPPROC_GETPORT, kvrpc::xdr_proc<kvrpc::xdr_pmap>, &query,
                             kvrpc::xdr_proc<kvrpc::xdr_u_int>, &port, timeval{5, 0}) == kvrpc::RPC_SUCCESS &&
            port == kQueried.pm_port) {
            ++good;
        }
    }
    kvrpc::clnt_destroy(client);
    return good;
}

// Calls per second of `clients` clients at once for `seconds`.
double Rate(const std::string &netns, bool tcp, int clients, double seconds) {
    const auto start = Clock::now() + std::chrono::milliseconds(200); // all clients made by then
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<long> counts(static_cast<size_t>(clients), 0);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] { counts[static_cast<size_t>(c)] = CallUntil(netns, tcp, start, deadline); });
    }
    for (auto &t : threads) {
        t.join();
    }
    long total = 0;
    for (long n : counts) {
        if (n < 0) {
            return -1;
        }
        total += n;
    }
    return static_cast<double>(total) / seconds;
}

// Registers the queried mapping at the port mapper of the calling thread's namespace.
bool Register() { return kvrpc::pmap_set(kQueried.pm_prog, kQueried.pm_vers, IPPROTO_UDP, 900) != 0; }

} // namespace

int main(int argc, char **argv) {
    const char *usage =
        "Usage: rpc_getport_bench [SECONDS]   (per figure, default 2, at most 60)\n"
        "GETPORT calls per second against mapperd and rpcbind in network namespaces\n"
        "of their own, over UDP and TCP, from 1 and from 8 clients (needs root).\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "rpc_getport_bench", usage); status >= 0) {
        return status;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    if (seconds <= 0 || seconds > 60) {
        std::fprintf(stderr, "usage: %s [seconds per figure, 0 < s <= 60]\n", argv[0]);
        return 2;
    }
    const std::string why = kvrpc::testing::NetnsUnavailableReason();
    if (!why.empty()) {
        std::printf("rpc_getport_bench: skipped: %s\n", why.c_str());
        return 0;
    }
    ::signal(SIGPIPE, SIG_IGN);

    kvrpc::testing::TempDir temp;
    const std::string runtimeDir = temp.path() + "/run";
    ::mkdir(runtimeDir.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    ::setenv("ZEPHRANE_REGISTRY", (temp.path() + "/registry.db").c_str(), 1);

    Netns mapperNs("bm");
    Netns rpcbindNs("bb");
    ChildProcess mapperd;
    ChildProcess rpcbind;
    if (!mapperNs.ok() || !rpcbindNs.ok() || !mapperNs.Enter() || !mapperd.Start({MAPPERD_PATH}) ||
        !kvrpc::pmap_waitstarted(20000) || !Register()) {
        std::fprintf(stderr, "rpc_getport_bench: mapperd did not start\n");
        return 1;
    }
    mapperNs.Leave();
    if (!rpcbindNs.Enter() || !kvrpc::testing::StartRpcbind(rpcbind) || !Register()) {
        std::fprintf(stderr, "rpc_getport_bench: rpcbind did not start\n");
        return 1;
    }
    rpcbindNs.Leave();

    std::printf("GETPORT calls per second over loopback, %.1f s per figure\n", seconds);
    std::printf("%-9s %7s %12s %12s %8s\n", "transport", "clients", "mapperd", "rpcbind", "ratio");
    for (const bool tcp : {false, true}) {
        for (const int clients : {1, 8}) {
            const double ours = Rate(mapperNs.name(), tcp, clients, seconds);
            const double theirs = Rate(rpcbindNs.name(), tcp, clients, seconds);
            std::printf("%-9s %7d %12.0f %12.0f %8.2f\n", tcp ? "tcp" : "udp", clients, ours, theirs,
                        theirs > 0 ? ours / theirs : 0.0);
            std::fflush(stdout);
        }
    }
    mapperd.Stop(SIGTERM);
    rpcbind.Stop(SIGTERM);
    return 0;
}
