// netns_fixture.cpp - the RPC programs' private runtime and rpcbind for tests.
#include "netns_fixture.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "kvrpc.h"

namespace kvrpc::testing {
namespace {

using Clock = std::chrono::steady_clock;

} // namespace

bool UsePrivateRuntime(const std::string &folder) {
    const std::string runtimeDir = folder + "/run";
    if (::mkdir(runtimeDir.c_str(), 0700) != 0) {
        return false;
    }
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    ::setenv("ZEPHRANE_REGISTRY", (folder + "/registry.db").c_str(), 1);
    return true;
}

std::string EnterPrivateLab(const std::string &tag, std::unique_ptr<Netns> &netns, std::unique_ptr<TempDir> &temp) {
    netns = std::make_unique<Netns>(tag);
    if (!netns->ok()) {
        return "cannot make the network namespace " + netns->name();
    }
    if (!netns->Enter()) {
        return "cannot enter the network namespace " + netns->name();
    }
    temp = std::make_unique<TempDir>();
    if (temp->path().empty()) {
        return "cannot make a temporary folder";
    }
    // The test process and the programs it starts agree on both through the
    // environment.
    if (!UsePrivateRuntime(temp->path())) {
        return "cannot make the runtime folder in " + temp->path();
    }
    return "";
}

void LeavePrivateLab(std::unique_ptr<Netns> &netns, std::unique_ptr<TempDir> &temp) {
    if (netns) {
        netns->Leave();
    }
    netns.reset();
    temp.reset();
}

bool WaitForPortMapper(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(PMAPPORT);
        int sock = RPC_ANYSOCK;
        CLIENT *client = clntudp_create(&address, PMAPPROG, PMAPVERS, timeval{0, 200000}, &sock);
        if (client != nullptr) {
            const clnt_stat status = clnt_call(client, PMAPPROC_NULL, xdr_void, nullptr, xdr_void,
                                               nullptr, timeval{0, 300000});
            clnt_destroy(client);
            if (status == RPC_SUCCESS) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool StartRpcbind(ChildProcess &child) {
    // unshare and sh exec in turn, so the pid is rpcbind's in the end.
    return child.Start({"unshare", "-m", "--propagation", "private", "sh", "-c",
                        "mount -t tmpfs tmpfs /run && mkdir -p /run/rpcbind && exec rpcbind -f -w"}) &&
           WaitForPortMapper(10000);
}

} // namespace kvrpc::testing
