// rpcbind_interop_test.cpp - the runtime against rpcbind, a port mapper it
// did not write: a kvrpc server registers over UDP and TCP, clients find it
// by host name, the mapping list decodes, and unregistering removes it.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>

#include "kvrpc.h"
#include "netns_fixture.h"

namespace kvrpc {
namespace {

using testing::ChildProcess;

constexpr u_int kProg = 0x20000202;
constexpr u_int kVers = 2;

// Procedure 1 doubles its argument; everything else is unavailable.
void Dispatch(svc_req *request, SVCXPRT *xprt) {
    u_int value = 0;
    if (request->rq_proc != 1) {
        svcerr_noproc(xprt);
    } else if (!svc_getargs(xprt, xdr_proc<xdr_u_int>, &value)) {
        svcerr_decode(xprt);
    } else {
        value *= 2;
        svc_sendreply(xprt, xdr_proc<xdr_u_int>, &value);
    }
}

sockaddr_in Loopback() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

class AgainstRpcbind : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = testing::NetnsUnavailableReason();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        netns_ = std::make_unique<testing::Netns>("rb");
        ASSERT_TRUE(netns_->ok());
        ASSERT_TRUE(netns_->Enter());
        ASSERT_TRUE(testing::StartRpcbind(rpcbind_)) << "rpcbind did not come up";
    }
    void TearDown() override {
        rpcbind_.Stop(SIGTERM);
        if (netns_) {
            netns_->Leave();
        }
    }

    std::unique_ptr<testing::Netns> netns_;
    ChildProcess rpcbind_;
};

TEST_F(AgainstRpcbind, ServerRegistersAndClientsFindIt) {
    SVCXPRT *udp = svcudp_create(RPC_ANYSOCK, 0);
    SVCXPRT *tcp = svctcp_create(RPC_ANYSOCK, 0, 0, 0);
    ASSERT_NE(udp, nullptr);
    ASSERT_NE(tcp, nullptr);
    pmap_unset(kProg, kVers); // a stale entry would make SET fail
    ASSERT_TRUE(svc_register(udp, kProg, kVers, Dispatch, IPPROTO_UDP));
    ASSERT_TRUE(svc_register(tcp, kProg, kVers, Dispatch, IPPROTO_TCP));
    std::thread loop([] { svc_run_ex(SVC_RUN_THREADED); });

    const sockaddr_in here = Loopback();
    EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_UDP), udp->xp_port);
    EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_TCP), tcp->xp_port);
    for (const char *proto : {"udp", "tcp"}) {
        CLIENT *client = clnt_create("localhost", kProg, kVers, proto);
        ASSERT_NE(client, nullptr) << proto;
        u_int value = 21;
        EXPECT_EQ(clnt_call(client, 1, xdr_proc<xdr_u_int>, &value, xdr_proc<xdr_u_int>, &value, timeval{5, 0}),
                  RPC_SUCCESS)
            << proto;
        EXPECT_EQ(value, 42u) << proto;
        clnt_destroy(client);
    }

    // rpcinfo, through rpcbind, sees the registration too.
    std::string output;
    ASSERT_EQ(testing::RunCommand({"rpcinfo", "-p", "127.0.0.1"}, &output), 0) << output;
    std::ostringstream udpRow;
    udpRow << kProg << "    " << kVers << "   udp";
    EXPECT_NE(output.find(udpRow.str()), std::string::npos) << output;

    svc_unregister(kProg, kVers);
    EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_UDP), 0);
    EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_TCP), 0);
    svc_exit();
    loop.join();
    svc_destroy(udp);
    svc_destroy(tcp);
}

TEST_F(AgainstRpcbind, UnregisterLeavesEntriesThatNameAnotherServersPorts) {
    SVCXPRT *udp = svcudp_create(RPC_ANYSOCK, 0);
    SVCXPRT *tcp = svctcp_create(RPC_ANYSOCK, 0, 0, 0);
    ASSERT_NE(udp, nullptr);
    ASSERT_NE(tcp, nullptr);
    const sockaddr_in here = Loopback();
    // Another server took the version over (one protocol or both) after this
    // process registered it; its entries stay when this one unregisters.
    const struct {
        const char *what;
        bool replaceUdp, replaceTcp;
    } cases[] = {{"both replaced", true, true}, {"UDP replaced", true, false}, {"TCP replaced", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pmap_unset(kProg, kVers);
        ASSERT_TRUE(svc_register(udp, kProg, kVers, Dispatch, IPPROTO_UDP));
        ASSERT_TRUE(svc_register(tcp, kProg, kVers, Dispatch, IPPROTO_TCP));
        const u_short udpNow = c.replaceUdp ? 40001 : udp->xp_port;
        const u_short tcpNow = c.replaceTcp ? 40002 : tcp->xp_port;
        ASSERT_TRUE(pmap_unset(kProg, kVers));
        ASSERT_TRUE(pmap_set(kProg, kVers, IPPROTO_UDP, udpNow));
        ASSERT_TRUE(pmap_set(kProg, kVers, IPPROTO_TCP, tcpNow));
        svc_unregister(kProg, kVers);
        EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_UDP), udpNow);
        EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_TCP), tcpNow);
    }
    // Entries that still name this process's ports go.
    pmap_unset(kProg, kVers);
    ASSERT_TRUE(svc_register(udp, kProg, kVers, Dispatch, IPPROTO_UDP));
    ASSERT_TRUE(svc_register(tcp, kProg, kVers, Dispatch, IPPROTO_TCP));
    svc_unregister(kProg, kVers);
    EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_UDP), 0);
    EXPECT_EQ(pmap_getport(&here, kProg, kVers, IPPROTO_TCP), 0);
    svc_destroy(udp);
    svc_destroy(tcp);
}

TEST_F(AgainstRpcbind, MappingListDecodes) {
    sockaddr_in address = Loopback();
    address.sin_port = htons(PMAPPORT);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clnttcp_create(&address, PMAPPROG, PMAPVERS, &sock, 0, 0);
    ASSERT_NE(client, nullptr);
    pmaplist *list = nullptr;
    ASSERT_EQ(clnt_call(client, PMAPPROC_DUMP, xdr_void, nullptr, xdr_proc<xdr_pmaplist>, &list, timeval{5, 0}),
              RPC_SUCCESS);
    bool portMapperOverTcp = false;
    for (const pmaplist *p = list; p != nullptr; p = p->pml_next) {
        portMapperOverTcp |= p->pml_map.pm_prog == PMAPPROG && p->pml_map.pm_prot == IPPROTO_TCP &&
                             p->pml_map.pm_port == PMAPPORT;
    }
    EXPECT_TRUE(portMapperOverTcp);
    xdr_free(xdr_proc<xdr_pmaplist>, &list);
    clnt_destroy(client);
}

} // namespace
} // namespace kvrpc
