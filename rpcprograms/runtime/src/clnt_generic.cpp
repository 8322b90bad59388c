// clnt_generic.cpp - CLIENT itself, the calls on any client, clients for a
// host name, and the texts of the call statuses.
#include <netdb.h>
#include <sys/socket.h>
#include <strings.h>

#include <cstring>

#include "clnt_internal.h"

namespace kvrpc {

struct CLIENT {
    std::unique_ptr<detail::ClientTransport> transport;
};

namespace detail {

CLIENT *WrapClient(std::unique_ptr<ClientTransport> transport) {
    auto client = std::make_unique<CLIENT>();
    client->transport = std::move(transport);
    return client.release(); // the caller's until clnt_destroy
}

int OpenClientSocket(sockaddr_in *raddr, u_int prog, u_int vers, int type, const int *sockp,
                     UniqueFd &owned) {
    if (raddr == nullptr || sockp == nullptr) {
        return -1;
    }
    if (raddr->sin_port == 0) {
        const u_int protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
        raddr->sin_port = htons(pmap_getport(raddr, prog, vers, protocol));
        if (raddr->sin_port == 0) {
            return -1;
        }
    }
    if (*sockp == RPC_ANYSOCK) {
        owned.reset(::socket(AF_INET, type, 0));
        if (!owned.valid()) {
            return -1;
        }
    }
    const int sock = owned.valid() ? owned.get() : *sockp;
    return PrepareSocket(sock) ? sock : -1;
}

} // namespace detail

clnt_stat clnt_call(CLIENT *clnt, u_int proc, xdrproc_t inproc, void *in, xdrproc_t outproc,
                    void *out, timeval timeout) {
    if (clnt == nullptr || inproc == nullptr || outproc == nullptr) {
        return RPC_FAILED;
    }
    return clnt->transport->Call(proc, inproc, in, outproc, out, timeout);
}

void clnt_destroy(CLIENT *clnt) { std::unique_ptr<CLIENT> owned(clnt); }

CLIENT *clnt_create(const char *host, u_int prog, u_int vers, const char *proto) {
    if (host == nullptr || proto == nullptr) {
        return nullptr;
    }
    const bool udp = ::strcasecmp(proto, "udp") == 0;
    if (!udp && ::strcasecmp(proto, "tcp") != 0) {
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = udp ? SOCK_DGRAM : SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
        return nullptr;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = 0; // the host's port mapper tells the port
    int sock = RPC_ANYSOCK;
    if (udp) {
        return clntudp_create(&address, prog, vers, timeval{0, 0}, &sock);
    }
    return clnttcp_create(&address, prog, vers, &sock, 0, 0);
}

const char *clnt_sperrno(clnt_stat stat) {
    static constexpr const char *kTexts[] = {
        "call succeeded",
        "arguments could not be encoded",
        "reply could not be decoded",
        "request could not be sent",
        "reply could not be received",
        "call timed out",
        "server speaks another RPC version",
        "server refused the credentials",
        "program not served there",
        "program version not served there",
        "procedure not served there",
        "server could not decode the arguments",
        "server reported a system error",
        "unknown host",
        "port mapper call failed",
        "program not registered",
        "call failed",
    };
    const auto index = static_cast<size_t>(stat);
    return index < std::size(kTexts) ? kTexts[index] : "unknown call status";
}

} // namespace kvrpc
