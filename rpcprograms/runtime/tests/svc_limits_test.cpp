// svc_limits_test.cpp - the service loop's extras in one process over
// 127.0.0.1: a reply sent after the dispatch returned (woken by a watched
// descriptor), and the bounds on TCP connections per peer and in quiet time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "kvrpc.h"
#include "raw_messages.h"

namespace kvrpc {
namespace {

constexpr u_int kProg = 0x20000778;
constexpr u_int kVers = 1;

// Procedure 1 is answered later: the dispatch keeps who asked, and the
// answer goes out when a byte arrives on the watched pipe. Procedure 2
// tries a later reply over TCP, then answers as usual.
struct Deferred {
    SVCXPRT *xprt = nullptr;
    sockaddr_in caller{};
    sockaddr_in local{};
    u_int xid = 0;
    bool waiting = false;
    bool sentOverTcp = true; // what svc_sendreply_to said for a TCP request
} g_deferred;

void Dispatch(svc_req *request, SVCXPRT *xprt) {
    if (request->rq_proc == 0) {
        svc_sendreply(xprt, xdr_void, nullptr);
        return;
    }
    sockaddr_in caller{};
    svc_getcaller(&caller, xprt);
    u_int value = 7;
    if (request->rq_proc == 2) { // asked over TCP
        g_deferred.sentOverTcp =
            svc_sendreply_to(xprt, &caller, nullptr, svc_getxid(xprt), xdr_proc<xdr_u_int>, &value) != 0;
        svc_sendreply(xprt, xdr_proc<xdr_u_int>, &value);
        return;
    }
    sockaddr_in local{};
    svc_getlocal(&local, xprt);
    g_deferred = {xprt, caller, local, svc_getxid(xprt), true, g_deferred.sentOverTcp};
}

void AnswerDeferred(int fd, void *) {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd, &byte, 1);
    if (g_deferred.waiting) {
        u_int value = 42;
        svc_sendreply_to(g_deferred.xprt, &g_deferred.caller, &g_deferred.local, g_deferred.xid, xdr_proc<xdr_u_int>, &value);
        g_deferred.waiting = false;
    }
}

class ServiceExtras : public ::testing::Test {
  protected:
    void SetUp() override {
        svc_getlimits(&savedLimits_);
        ASSERT_EQ(::pipe(wake_), 0);
        udp_ = svcudp_create(RPC_ANYSOCK, 0);
        tcp_ = svctcp_create(RPC_ANYSOCK, 0, 0, 0);
        ASSERT_NE(udp_, nullptr);
        ASSERT_NE(tcp_, nullptr);
        ASSERT_TRUE(svc_register(udp_, kProg, kVers, Dispatch, 0));
        ASSERT_TRUE(svc_add_input(wake_[0], AnswerDeferred, nullptr));
    }
    void Run() {
        loop_ = std::thread([] { svc_run_ex(SVC_RUN_SINGLE); });
    }
    void TearDown() override {
        svc_exit();
        if (loop_.joinable()) {
            loop_.join();
        }
        svc_remove_input(wake_[0]);
        svc_unregister(kProg, kVers);
        svc_destroy(udp_);
        svc_destroy(tcp_);
        ::close(wake_[0]);
        ::close(wake_[1]);
        svc_setlimits(&savedLimits_);
    }

    svc_limits savedLimits_{};
    int wake_[2] = {-1, -1};
    SVCXPRT *udp_ = nullptr;
    SVCXPRT *tcp_ = nullptr;
    std::thread loop_;
};

TEST_F(ServiceExtras, ReplySentAfterTheDispatchReachesTheCaller) {
    Run();
    sockaddr_in address = testing::LoopbackAddress(udp_->xp_port);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clntudp_create(&address, kProg, kVers, timeval{5, 0}, &sock);
    ASSERT_NE(client, nullptr);
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(::write(wake_[1], "x", 1), 1);
    });
    u_int value = 0;
    EXPECT_EQ(clnt_call(client, 1, xdr_void, nullptr, xdr_proc<xdr_u_int>, &value, timeval{3, 0}), RPC_SUCCESS);
    EXPECT_EQ(value, 42u);
    waker.join();
    clnt_destroy(client);

    // Asked at another address of this host, the later reply leaves from it.
    address.sin_addr.s_addr = htonl(0x7F000002);
    sock = RPC_ANYSOCK;
    client = clntudp_create(&address, kProg, kVers, timeval{5, 0}, &sock);
    ASSERT_NE(client, nullptr);
    std::thread secondWaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(::write(wake_[1], "x", 1), 1);
    });
    value = 0;
    EXPECT_EQ(clnt_call(client, 1, xdr_void, nullptr, xdr_proc<xdr_u_int>, &value, timeval{3, 0}), RPC_SUCCESS);
    EXPECT_EQ(value, 42u);
    secondWaker.join();
    clnt_destroy(client);

    // Over TCP there is no later reply: the call says so, the ordinary reply works.
    int tcpSock = RPC_ANYSOCK;
    address = testing::LoopbackAddress(tcp_->xp_port);
    client = clnttcp_create(&address, kProg, kVers, &tcpSock, 0, 0);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(clnt_call(client, 2, xdr_void, nullptr, xdr_proc<xdr_u_int>, &value, timeval{3, 0}), RPC_SUCCESS);
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(g_deferred.sentOverTcp);
    clnt_destroy(client);
}

// Whether the service closed the connection within waitMs.
bool Closed(int sock, int waitMs) {
    pollfd entry{sock, POLLIN, 0};
    char byte = 0;
    return ::poll(&entry, 1, waitMs) == 1 && ::recv(sock, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(ServiceExtras, ConnectionsBeyondThePeerLimitCloseTheQuietestAndQuietOnesTimeOut) {
    const svc_limits limits{0, 2, 1, 0};
    svc_setlimits(&limits);
    svc_limits now{};
    svc_getlimits(&now);
    EXPECT_EQ(now.max_per_peer, 2u);
    EXPECT_EQ(now.idle_seconds, 1u);
    EXPECT_EQ(now.max_connections, savedLimits_.max_connections) << "0 keeps a limit";
    Run();
    std::vector<int> socks;
    for (int i = 0; i < 3; ++i) {
        socks.push_back(testing::ConnectTcp(tcp_->xp_port));
        ASSERT_GE(socks.back(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // an order of quietness
    }
    EXPECT_TRUE(Closed(socks[0], 500)) << "the quietest of the peer's three";
    EXPECT_FALSE(Closed(socks[2], 200));
    // A request keeps a connection busy; both are closed after a quiet second.
    const auto ping = testing::Words({0x80000028, 9, 0, 2, kProg, kVers, 0, 0, 0, 0, 0});
    ASSERT_EQ(::write(socks[2], ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
    EXPECT_EQ(testing::ReadBytes(socks[2], 28, 2000).size(), 28u);
    EXPECT_TRUE(Closed(socks[1], 3000));
    EXPECT_TRUE(Closed(socks[2], 3000));
    for (int sock : socks) {
        ::close(sock);
    }
}

} // namespace
} // namespace kvrpc
