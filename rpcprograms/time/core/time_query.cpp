// time_query.cpp - one TIME query.
#include "time_query.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "time_protocol.h"

namespace zephrane::timeprog {
namespace {

const timeval kCallTimeout{25, 0};
const timeval kRetryInterval{0, 0}; // the runtime's default

bool ResolveHost(const std::string &host, sockaddr_in &address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    return true;
}

} // namespace

TimeResult QueryTime(const std::string &host) {
    if (host.empty()) {
        return {TimeOutcome::NoHost, "No host specified"};
    }
    sockaddr_in address{};
    if (!ResolveHost(host, address)) {
        return {TimeOutcome::ClientCreationFailed, "Client Creation Failed"};
    }
    address.sin_port = htons(kvrpc::pmap_getport(&address, TIMEPROG, TIMEVERS, IPPROTO_UDP));
    if (address.sin_port == 0) {
        return {TimeOutcome::RpcFailed, "RPC FAILED "}; // nothing there would answer the call
    }
    int sock = kvrpc::RPC_ANYSOCK;
    kvrpc::CLIENT *client = kvrpc::clntudp_create(&address, TIMEPROG, TIMEVERS, kRetryInterval, &sock);
    if (client == nullptr) {
        return {TimeOutcome::ClientCreationFailed, "Client Creation Failed"};
    }
    TimeOfDay time{};
    const kvrpc::clnt_stat status =
        kvrpc::clnt_call(client, TIMEPROC_GET, kvrpc::xdr_void, nullptr, kXdrTimeOfDay, &time, kCallTimeout);
    kvrpc::clnt_destroy(client);
    if (status != kvrpc::RPC_SUCCESS) {
        return {TimeOutcome::RpcFailed, "RPC FAILED "};
    }
    return {TimeOutcome::Shown, TimeText(host, time)};
}

} // namespace zephrane::timeprog
