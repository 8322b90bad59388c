// tirpc_client.cpp - the port mapper calls of libtirpc, for interop tests.
#include "tirpc_client.h"

#include <arpa/inet.h>
#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <rpc/rpc.h>

namespace mapperd::testing::tirpc {
namespace {

sockaddr_in Loopback() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(PMAPPORT);
    return address;
}

} // namespace

int Set(uint32_t prog, uint32_t vers, int protocol, uint16_t port) {
    return pmap_set(prog, vers, protocol, port) ? 1 : 0;
}

int Unset(uint32_t prog, uint32_t vers) { return pmap_unset(prog, vers) ? 1 : 0; }

uint16_t GetPort(uint32_t prog, uint32_t vers, int protocol) {
    sockaddr_in address = Loopback();
    return pmap_getport(&address, prog, vers, static_cast<u_int>(protocol));
}

std::vector<std::string> Maps() {
    sockaddr_in address = Loopback();
    std::vector<std::string> rows;
    pmaplist *list = pmap_getmaps(&address);
    for (const pmaplist *p = list; p != nullptr; p = p->pml_next) {
        rows.push_back(std::to_string(p->pml_map.pm_prog) + "/" + std::to_string(p->pml_map.pm_vers) + "/" +
                       std::to_string(p->pml_map.pm_prot) + "/" + std::to_string(p->pml_map.pm_port));
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_pmaplist), reinterpret_cast<char *>(&list));
    return rows;
}

} // namespace mapperd::testing::tirpc
