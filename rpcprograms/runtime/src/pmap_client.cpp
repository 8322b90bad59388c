// pmap_client.cpp - calls to a port mapper (GETPORT at any host; SET and
// UNSET at this machine's, over UDP to 127.0.0.1:111) and the wait for the
// local port mapper's "started" file.
#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "kvrpc.h"
#include "socket_util.h"
#include "zephrane/runtime_folder.h"

namespace kvrpc {
namespace {

constexpr timeval kPortMapperRetry{1, 0};
constexpr timeval kPortMapperTimeout{5, 0};

// Calls a port mapper procedure whose argument is a mapping and whose result
// is one unsigned word.
bool CallPortMapper(sockaddr_in address, u_int proc, pmap mapping, u_int &result) {
    address.sin_port = htons(PMAPPORT);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clntudp_create(&address, PMAPPROG, PMAPVERS, kPortMapperRetry, &sock);
    if (client == nullptr) {
        return false;
    }
    const clnt_stat status = clnt_call(client, proc, xdr_proc<xdr_pmap>, &mapping,
                                       xdr_proc<xdr_u_int>, &result, kPortMapperTimeout);
    clnt_destroy(client);
    return status == RPC_SUCCESS;
}

sockaddr_in Loopback() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

u_short pmap_getport(const sockaddr_in *address, u_int prog, u_int vers, u_int protocol) {
    u_int port = 0;
    if (address == nullptr || !CallPortMapper(*address, PMAPPROC_GETPORT, {prog, vers, protocol, 0}, port) ||
        port > 0xFFFF) {
        return 0;
    }
    return static_cast<u_short>(port);
}

bool_t pmap_set(u_int prog, u_int vers, int protocol, u_short port) {
    u_int done = 0;
    return CallPortMapper(Loopback(), PMAPPROC_SET, {prog, vers, static_cast<u_int>(protocol), port},
                          done) &&
           done != 0;
}

bool_t pmap_unset(u_int prog, u_int vers) {
    u_int done = 0;
    return CallPortMapper(Loopback(), PMAPPROC_UNSET, {prog, vers, 0, 0}, done) && done != 0;
}

bool_t pmap_startedpath(char *buffer, size_t size) {
    const int length = std::snprintf(buffer, size, "%s/pmapstarted", zephrane::RuntimeDirectory().c_str());
    return length > 0 && static_cast<size_t>(length) < size;
}

bool_t pmap_waitstarted(u_int milliseconds) {
    char path[4096];
    if (!pmap_startedpath(path, sizeof path)) {
        return 0;
    }
    const auto deadline = detail::Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        struct stat info{};
        if (::stat(path, &info) == 0) {
            return 1;
        }
        if (detail::Clock::now() >= deadline) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace kvrpc
