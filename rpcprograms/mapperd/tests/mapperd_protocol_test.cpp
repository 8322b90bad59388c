// mapperd_protocol_test.cpp - the port mapper procedures against the real
// mapperd: SET, UNSET, GETPORT, DUMP, CALLIT, the loopback-only changes,
// malformed requests, and TCP records in several fragments.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "mapperd_fixture.h"

namespace mapperd::testing {
namespace {

using kvrpc::pmap;
using kvrpc::PMAPPROC_GETPORT;
using kvrpc::PMAPPROC_SET;
using kvrpc::PMAPPROC_UNSET;

constexpr kvrpc::u_int kTcp = IPPROTO_TCP;
constexpr kvrpc::u_int kUdp = IPPROTO_UDP;

TEST_F(MapperdTest, DumpAfterStartListsTcpThenUdp) {
    ASSERT_TRUE(StartMapperd());
    for (const std::string proto : {"udp", "tcp"}) {
        EXPECT_EQ(Dump(proto), (std::vector<std::string>{"100000/2/6/111", "100000/2/17/111"})) << proto;
    }
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, SetUnsetGetportInSequence) {
    ASSERT_TRUE(StartMapperd());
    struct Step {
        const char *what;
        const char *proto;
        kvrpc::u_int proc;
        pmap mapping;
        uint32_t result;
    };
    const std::vector<Step> steps = {
        {"SET new", "udp", PMAPPROC_SET, {300000, 1, kUdp, 900}, 1},
        {"SET same port", "udp", PMAPPROC_SET, {300000, 1, kUdp, 900}, 1},
        {"SET other port", "tcp", PMAPPROC_SET, {300000, 1, kUdp, 901}, 0},
        {"GETPORT", "tcp", PMAPPROC_GETPORT, {300000, 1, kUdp, 0}, 900},
        {"GETPORT other version", "udp", PMAPPROC_GETPORT, {300000, 2, kUdp, 0}, 0},
        {"GETPORT other protocol", "udp", PMAPPROC_GETPORT, {300000, 1, kTcp, 0}, 0},
        {"SET TCP over TCP", "tcp", PMAPPROC_SET, {300000, 1, kTcp, 902}, 1},
        {"GETPORT TCP", "udp", PMAPPROC_GETPORT, {300000, 1, kTcp, 0}, 902},
        {"UNSET both", "udp", PMAPPROC_UNSET, {300000, 1, 0, 0}, 1},
        {"UDP gone", "udp", PMAPPROC_GETPORT, {300000, 1, kUdp, 0}, 0},
        {"TCP gone", "udp", PMAPPROC_GETPORT, {300000, 1, kTcp, 0}, 0},
        {"UNSET again", "tcp", PMAPPROC_UNSET, {300000, 1, 0, 0}, 0},
        {"the port mapper itself", "udp", PMAPPROC_GETPORT, {100000, 2, kTcp, 0}, 111},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(Call(s.proto, s.proc, s.mapping), s.result) << s.what;
    }
    ASSERT_EQ(Call("udp", PMAPPROC_SET, {300001, 1, kTcp, 1001}), 1u);
    ASSERT_EQ(Call("udp", PMAPPROC_SET, {300000, 3, kUdp, 1003}), 1u);
    EXPECT_EQ(Dump("tcp"), (std::vector<std::string>{"100000/2/6/111", "100000/2/17/111",
                                                     "300001/1/6/1001", "300000/3/17/1003"}));
    EXPECT_EQ(StopMapperd(), 1);
}

// ---- a kvrpc server that registers with mapperd, for CALLIT and clnt_create

constexpr kvrpc::u_int kAddProg = 0x20000101;
constexpr kvrpc::u_int kAddVers = 1;
std::atomic<uint32_t> g_lastCaller{0};

struct Pair {
    kvrpc::u_int a;
    kvrpc::u_int b;
};
kvrpc::bool_t XdrPair(kvrpc::XDR *xdrs, Pair *p) {
    return kvrpc::xdr_u_int(xdrs, &p->a) && kvrpc::xdr_u_int(xdrs, &p->b);
}

void AddDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *xprt) {
    sockaddr_in caller{};
    kvrpc::svc_getcaller(&caller, xprt);
    g_lastCaller = ntohl(caller.sin_addr.s_addr);
    if (request->rq_proc == 0) {
        kvrpc::svc_sendreply(xprt, kvrpc::xdr_void, nullptr);
        return;
    }
    if (request->rq_proc != 1) {
        kvrpc::svcerr_noproc(xprt);
        return;
    }
    Pair pair{};
    if (!kvrpc::svc_getargs(xprt, kvrpc::xdr_proc<XdrPair>, &pair)) {
        kvrpc::svcerr_decode(xprt);
        return;
    }
    kvrpc::u_int sum = pair.a + pair.b;
    kvrpc::svc_sendreply(xprt, kvrpc::xdr_proc<kvrpc::xdr_u_int>, &sum);
}

class RegisteredServer {
  public:
    RegisteredServer() {
        udp_ = kvrpc::svcudp_create(kvrpc::RPC_ANYSOCK, 0);
        tcp_ = kvrpc::svctcp_create(kvrpc::RPC_ANYSOCK, 0, 0, 0);
        registered_ = udp_ != nullptr && tcp_ != nullptr &&
                      kvrpc::svc_register(udp_, kAddProg, kAddVers, AddDispatch, IPPROTO_UDP) &&
                      kvrpc::svc_register(tcp_, kAddProg, kAddVers, AddDispatch, IPPROTO_TCP);
        loop_ = std::thread([] { kvrpc::svc_run_ex(kvrpc::SVC_RUN_SINGLE); });
    }
    ~RegisteredServer() {
        kvrpc::svc_unregister(kAddProg, kAddVers);
        kvrpc::svc_exit();
        loop_.join();
        kvrpc::svc_destroy(udp_);
        kvrpc::svc_destroy(tcp_);
    }
    bool registered() const { return registered_; }
    uint16_t udpPort() const { return udp_->xp_port; }
    uint16_t tcpPort() const { return tcp_->xp_port; }

  private:
    kvrpc::SVCXPRT *udp_ = nullptr;
    kvrpc::SVCXPRT *tcp_ = nullptr;
    bool registered_ = false;
    std::thread loop_;
};

TEST_F(MapperdTest, ServerRegistersAndClientsFindIt) {
    ASSERT_TRUE(StartMapperd());
    {
        RegisteredServer server;
        ASSERT_TRUE(server.registered());
        EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {kAddProg, kAddVers, kUdp, 0}), server.udpPort());
        EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {kAddProg, kAddVers, kTcp, 0}), server.tcpPort());
        for (const char *proto : {"udp", "tcp"}) {
            kvrpc::CLIENT *client = kvrpc::clnt_create("127.0.0.1", kAddProg, kAddVers, proto);
            ASSERT_NE(client, nullptr) << proto;
            Pair pair{40, 2};
            kvrpc::u_int sum = 0;
            EXPECT_EQ(kvrpc::clnt_call(client, 1, kvrpc::xdr_proc<XdrPair>, &pair,
                                       kvrpc::xdr_proc<kvrpc::xdr_u_int>, &sum, timeval{5, 0}),
                      kvrpc::RPC_SUCCESS);
            EXPECT_EQ(sum, 42u) << proto;
            kvrpc::clnt_destroy(client);
        }
    }
    // Unregistered at the server's end: clients find nothing now.
    EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {kAddProg, kAddVers, kUdp, 0}), 0u);
    EXPECT_EQ(kvrpc::clnt_create("127.0.0.1", kAddProg, kAddVers, "udp"), nullptr);
    EXPECT_EQ(StopMapperd(), 1);
}

// CALLIT with a pair for the adding server; the status and the result.
kvrpc::clnt_stat Callit(const std::string &proto, kvrpc::u_int prog, kvrpc::u_int vers, kvrpc::u_int proc,
                        Pair pair, kvrpc::rmtcallres &result, kvrpc::u_int &sum) {
    kvrpc::CLIENT *client = MapperdTest::PortMapperClient(proto);
    if (client == nullptr) {
        return kvrpc::RPC_FAILED;
    }
    kvrpc::rmtcallargs args{prog, vers, proc, 0, &pair, kvrpc::xdr_proc<XdrPair>};
    result = {0, 0, &sum, kvrpc::xdr_proc<kvrpc::xdr_u_int>};
    const auto status = kvrpc::clnt_call(client, kvrpc::PMAPPROC_CALLIT, kvrpc::xdr_proc<kvrpc::xdr_rmtcall_args>,
                                         &args, kvrpc::xdr_proc<kvrpc::xdr_rmtcallres>, &result,
                                         timeval{1, 500000});
    kvrpc::clnt_destroy(client);
    return status;
}

TEST_F(MapperdTest, CallitForwardsToTheRegisteredUdpServer) {
    ASSERT_TRUE(StartMapperd());
    RegisteredServer server;
    ASSERT_TRUE(server.registered());
    kvrpc::rmtcallres result{};
    kvrpc::u_int sum = 0;
    ASSERT_EQ(Callit("udp", kAddProg, kAddVers, 1, {1000, 234}, result, sum), kvrpc::RPC_SUCCESS);
    EXPECT_EQ(result.port, server.udpPort());
    EXPECT_EQ(result.resultslen, 4u);
    EXPECT_EQ(sum, 1234u);
    EXPECT_EQ(g_lastCaller.load(), INADDR_LOOPBACK); // the call came from the port mapper
}

TEST_F(MapperdTest, CallitStaysSilentWhenItCannotForward) {
    ASSERT_TRUE(StartMapperd());
    RegisteredServer server;
    ASSERT_TRUE(server.registered());
    struct Case {
        const char *what;
        const char *proto;
        kvrpc::u_int prog;
        kvrpc::u_int proc;
    };
    const std::vector<Case> cases = {
        {"unknown program", "udp", 0x20000999, 1},
        {"over TCP", "tcp", kAddProg, 1},
        {"procedure the server refuses", "udp", kAddProg, 7},
    };
    for (const Case &c : cases) {
        kvrpc::rmtcallres result{};
        kvrpc::u_int sum = 0;
        EXPECT_EQ(Callit(c.proto, c.prog, kAddVers, c.proc, {1, 2}, result, sum), kvrpc::RPC_TIMEDOUT) << c.what;
    }
    // A SET forwarded through CALLIT would arrive from 127.0.0.1: never forwarded.
    kvrpc::CLIENT *client = PortMapperClient("udp");
    ASSERT_NE(client, nullptr);
    pmap mapping{400000, 1, kUdp, 999};
    kvrpc::rmtcallargs args{kvrpc::PMAPPROG, kvrpc::PMAPVERS, PMAPPROC_SET, 0, &mapping,
                            kvrpc::xdr_proc<kvrpc::xdr_pmap>};
    kvrpc::u_int done = 0;
    kvrpc::rmtcallres result{0, 0, &done, kvrpc::xdr_proc<kvrpc::xdr_u_int>};
    EXPECT_EQ(kvrpc::clnt_call(client, kvrpc::PMAPPROC_CALLIT, kvrpc::xdr_proc<kvrpc::xdr_rmtcall_args>, &args,
                               kvrpc::xdr_proc<kvrpc::xdr_rmtcallres>, &result, timeval{1, 0}),
              kvrpc::RPC_TIMEDOUT);
    kvrpc::clnt_destroy(client);
    EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {400000, 1, kUdp, 0}), 0u);
}

TEST_F(MapperdTest, SetAndUnsetFromAnotherHostAreRefused) {
    ASSERT_TRUE(StartMapperd());
    ASSERT_EQ(Call("udp", PMAPPROC_SET, {300000, 1, kUdp, 900}), 1u);
    const auto remote = AddPeerNamespace();
    ASSERT_NE(remote, nullptr);

    netns_->Leave();
    ASSERT_TRUE(remote->Enter());
    for (const std::string proto : {"udp", "tcp"}) {
        kvrpc::CLIENT *client = PortMapperClient(proto, kMapperdAddress);
        ASSERT_NE(client, nullptr) << proto;
        EXPECT_EQ(Call(client, PMAPPROC_SET, {300002, 1, kUdp, 777}), 0u) << proto;
        EXPECT_EQ(Call(client, PMAPPROC_UNSET, {300000, 1, 0, 0}), 0u) << proto;
        EXPECT_EQ(Call(client, PMAPPROC_GETPORT, {300000, 1, kUdp, 0}), 900u) << proto; // reading is open
        kvrpc::clnt_destroy(client);
    }
    remote->Leave();
    ASSERT_TRUE(netns_->Enter());
    EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {300002, 1, kUdp, 0}), 0u);
    EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {300000, 1, kUdp, 0}), 900u);
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, MalformedDatagramsGetErrorRepliesOrSilence) {
    ASSERT_TRUE(StartMapperd());
    struct Case {
        const char *what;
        std::vector<uint8_t> datagram;
        std::vector<uint32_t> reply; // empty: silence
    };
    constexpr uint32_t P = kvrpc::PMAPPROG;
    std::vector<uint8_t> bigGetport = Words({5, 0, 2, P, 2, 3, 0, 0, 0, 0, 100000, 2, 17, 0});
    bigGetport.resize(60000, 0xAB); // trailing bytes beyond the mapping are ignored
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"three bytes", {1, 2, 3}, {}},
        {"a reply message", Words({5, 1, 0, 0, 0, 0}), {}},
        {"RPC version 1", Words({5, 0, 1, P, 2, 0, 0, 0, 0, 0}), {5, 1, 1, 0, 2, 2}},
        {"port mapper version 3", Words({5, 0, 2, P, 3, 0, 0, 0, 0, 0}), {5, 1, 0, 0, 0, 2, 2, 2}},
        {"port mapper version 4", Words({5, 0, 2, P, 4, 3, 0, 0, 0, 0}), {5, 1, 0, 0, 0, 2, 2, 2}},
        {"another program", Words({5, 0, 2, P + 1, 2, 0, 0, 0, 0, 0}), {5, 1, 0, 0, 0, 1}},
        {"procedure 6", Words({5, 0, 2, P, 2, 6, 0, 0, 0, 0}), {5, 1, 0, 0, 0, 3}},
        {"SET cut short", Words({5, 0, 2, P, 2, 1, 0, 0, 0, 0, 300000, 1}), {5, 1, 0, 0, 0, 4}},
        {"GETPORT without argument", Words({5, 0, 2, P, 2, 3, 0, 0, 0, 0}), {5, 1, 0, 0, 0, 4}},
        {"credentials of 0xFFFFFFFF bytes", Words({5, 0, 2, P, 2, 0, 1, 0xFFFFFFFF}), {5, 1, 1, 1, 1}},
        {"cut inside the verifier", Words({5, 0, 2, P, 2, 0, 0, 0, 0, 12, 1}), {}},
        {"CALLIT with a huge argument length", Words({5, 0, 2, P, 2, 5, 0, 0, 0, 0, 1, 1, 1, 0x7FFFFFF0}),
         {5, 1, 0, 0, 0, 4}},
        {"CALLIT of the port mapper's NULL", Words({5, 0, 2, P, 2, 5, 0, 0, 0, 0, P, 2, 0, 0}), {5, 1, 0, 0, 0, 0, 111, 0}},
        {"CALLIT of the port mapper's DUMP", Words({5, 0, 2, P, 2, 5, 0, 0, 0, 0, P, 2, 4, 0}), {}},
        {"GETPORT with 60 KB of trailing bytes", bigGetport, {5, 1, 0, 0, 0, 0, 111}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ExchangeDatagram(kvrpc::PMAPPORT, c.datagram, c.reply.empty() ? 300 : 5000), c.reply) << c.what;
    }
    EXPECT_EQ(Dump("udp").size(), 2u); // still serving, table unchanged
    EXPECT_EQ(StopMapperd(), 1);       // and no sanitizer report at the end
}

TEST_F(MapperdTest, TcpRequestSplitOverFragmentsAndWrites) {
    ASSERT_TRUE(StartMapperd());
    const int sock = kvrpc::testing::ConnectTcp(kvrpc::PMAPPORT);
    ASSERT_GE(sock, 0);
    // GETPORT (100000, 2, UDP) in fragments of 3, 0, 10 and 43 bytes.
    const auto call = Words({11, 0, 2, kvrpc::PMAPPROG, 2, 3, 0, 0, 0, 0, 100000, 2, 17, 0});
    const std::vector<size_t> cuts = {3, 0, 10, call.size() - 13};
    size_t at = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const uint32_t header = htonl(static_cast<uint32_t>(cuts[i]) | (i + 1 == cuts.size() ? 0x80000000u : 0));
        std::vector<uint8_t> piece(reinterpret_cast<const uint8_t *>(&header),
                                   reinterpret_cast<const uint8_t *>(&header) + 4);
        piece.insert(piece.end(), call.begin() + static_cast<long>(at), call.begin() + static_cast<long>(at + cuts[i]));
        // Header and body in two writes each, so every boundary is crossed.
        ASSERT_EQ(::write(sock, piece.data(), 2), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(::write(sock, piece.data() + 2, piece.size() - 2), static_cast<ssize_t>(piece.size() - 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        at += cuts[i];
    }
    const auto expected = Words({0x8000001C, 11, 1, 0, 0, 0, 0, 111});
    EXPECT_EQ(kvrpc::testing::ReadBytes(sock, expected.size(), 5000), expected);
    ::close(sock);
    EXPECT_EQ(StopMapperd(), 1);
}

} // namespace
} // namespace mapperd::testing
