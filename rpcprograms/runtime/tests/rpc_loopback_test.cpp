// rpc_loopback_test.cpp - clients and service transports of the runtime in
// one process over 127.0.0.1, without a port mapper: calls over UDP and TCP,
// the error replies, the caller's address, malformed messages, time-outs,
// and ending the service loop from another thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kvrpc.h"
#include "raw_messages.h"

namespace kvrpc {
namespace {

constexpr u_int kProg = 0x20000777;
constexpr u_int kVersOne = 1;
constexpr u_int kVersThree = 3;

enum Proc : u_int { kNull = 0, kEcho = 1, kSysErr = 2, kWhoCalls = 3, kList = 4, kWhereCalled = 5 };

bool_t XdrText(XDR *xdrs, char **text) { return xdr_string(xdrs, text, 256); }

struct Caller {
    u_int address;
    u_int port;
};
bool_t XdrCaller(XDR *xdrs, Caller *c) { return xdr_u_int(xdrs, &c->address) && xdr_u_int(xdrs, &c->port); }

// A list reply whose length the caller chooses: large ones cross fragments.
struct Item {
    u_int value;
    Item *next;
};
bool_t XdrItem(XDR *xdrs, Item *item) {
    return xdr_u_int(xdrs, &item->value) &&
           xdr_pointer(xdrs, reinterpret_cast<char **>(&item->next), sizeof(Item), xdr_proc<XdrItem>);
}
bool_t XdrItems(XDR *xdrs, Item **head) {
    return xdr_pointer(xdrs, reinterpret_cast<char **>(head), sizeof(Item), xdr_proc<XdrItem>);
}

void Dispatch(svc_req *request, SVCXPRT *xprt) {
    switch (request->rq_proc) {
    case kNull:
        svc_sendreply(xprt, xdr_void, nullptr);
        return;
    case kEcho: {
        char *text = nullptr;
        if (!svc_getargs(xprt, xdr_proc<XdrText>, &text)) {
            svcerr_decode(xprt);
            return;
        }
        svc_sendreply(xprt, xdr_proc<XdrText>, &text);
        svc_freeargs(xprt, xdr_proc<XdrText>, &text);
        return;
    }
    case kSysErr:
        svcerr_systemerr(xprt);
        return;
    case kWhoCalls:
    case kWhereCalled: {
        sockaddr_in address{};
        (request->rq_proc == kWhoCalls ? svc_getcaller : svc_getlocal)(&address, xprt);
        Caller reply{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
        svc_sendreply(xprt, xdr_proc<XdrCaller>, &reply);
        return;
    }
    case kList: {
        u_int count = 0;
        if (!svc_getargs(xprt, xdr_proc<xdr_u_int>, &count) || count > 5000) {
            svcerr_decode(xprt);
            return;
        }
        std::vector<Item> items(count);
        for (u_int i = 0; i < count; ++i) {
            items[i] = {i, i + 1 < count ? &items[i + 1] : nullptr};
        }
        Item *head = count == 0 ? nullptr : items.data();
        svc_sendreply(xprt, xdr_proc<XdrItems>, &head);
        return;
    }
    default:
        svcerr_noproc(xprt);
    }
}

// A UDP and a TCP transport serving kProg versions 1 and 3, with the
// service loop on its own thread in the mode given by the test parameter.
class LoopbackService : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        udp_ = svcudp_create(RPC_ANYSOCK, 0);
        tcp_ = svctcp_create(RPC_ANYSOCK, 0, 0, 0);
        ASSERT_NE(udp_, nullptr);
        ASSERT_NE(tcp_, nullptr);
        ASSERT_NE(udp_->xp_port, 0);
        ASSERT_NE(tcp_->xp_port, 0);
        for (u_int vers : {kVersOne, kVersThree}) {
            ASSERT_TRUE(svc_register(udp_, kProg, vers, Dispatch, 0));
            ASSERT_TRUE(svc_register(tcp_, kProg, vers, Dispatch, 0));
        }
        loop_ = std::thread([mode = GetParam()] { svc_run_ex(mode); });
    }
    void TearDown() override {
        svc_exit();
        if (loop_.joinable()) {
            loop_.join();
        }
        svc_destroy(udp_);
        svc_destroy(tcp_);
    }

    CLIENT *Client(const std::string &proto, u_int vers = kVersOne) {
        int sock = RPC_ANYSOCK;
        if (proto == "udp") {
            sockaddr_in address = testing::LoopbackAddress(udp_->xp_port);
            return clntudp_create(&address, kProg, vers, timeval{1, 0}, &sock);
        }
        sockaddr_in address = testing::LoopbackAddress(tcp_->xp_port);
        return clnttcp_create(&address, kProg, vers, &sock, 0, 0);
    }

    SVCXPRT *udp_ = nullptr;
    SVCXPRT *tcp_ = nullptr;
    std::thread loop_;
};

const timeval kTimeout{5, 0};

TEST_P(LoopbackService, CallsAndErrorRepliesOverBothTransports) {
    for (const std::string proto : {"udp", "tcp"}) {
        SCOPED_TRACE(proto);
        CLIENT *client = Client(proto);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(clnt_call(client, kNull, xdr_void, nullptr, xdr_void, nullptr, kTimeout), RPC_SUCCESS);

        char hello[] = "hello, port mapper";
        char *in = hello;
        char *out = nullptr;
        ASSERT_EQ(clnt_call(client, kEcho, xdr_proc<XdrText>, &in, xdr_proc<XdrText>, &out, kTimeout),
                  RPC_SUCCESS);
        EXPECT_STREQ(out, hello);
        xdr_free(xdr_proc<XdrText>, &out);

        struct Case {
            u_int proc;
            clnt_stat expected;
        };
        for (const Case c : {Case{kSysErr, RPC_SYSTEMERROR}, Case{99, RPC_PROCUNAVAIL}}) {
            EXPECT_EQ(clnt_call(client, c.proc, xdr_void, nullptr, xdr_void, nullptr, kTimeout),
                      c.expected)
                << c.proc;
        }
        // An echo request without its string cannot be decoded by the server.
        EXPECT_EQ(clnt_call(client, kEcho, xdr_void, nullptr, xdr_void, nullptr, kTimeout),
                  RPC_CANTDECODEARGS);
        clnt_destroy(client);
    }
}

TEST_P(LoopbackService, UnknownProgramAndVersion) {
    for (const std::string proto : {"udp", "tcp"}) {
        SCOPED_TRACE(proto);
        CLIENT *wrongVersion = Client(proto, 2);
        ASSERT_NE(wrongVersion, nullptr);
        EXPECT_EQ(clnt_call(wrongVersion, kNull, xdr_void, nullptr, xdr_void, nullptr, kTimeout),
                  RPC_PROGVERSMISMATCH);
        clnt_destroy(wrongVersion);
        CLIENT *three = Client(proto, kVersThree);
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(clnt_call(three, kNull, xdr_void, nullptr, xdr_void, nullptr, kTimeout), RPC_SUCCESS);
        clnt_destroy(three);
    }
    int sock = RPC_ANYSOCK;
    sockaddr_in address = testing::LoopbackAddress(udp_->xp_port);
    CLIENT *other = clntudp_create(&address, kProg + 1, 1, timeval{1, 0}, &sock);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(clnt_call(other, kNull, xdr_void, nullptr, xdr_void, nullptr, kTimeout), RPC_PROGUNAVAIL);
    clnt_destroy(other);
}

TEST_P(LoopbackService, CallerAddressIsTheClientSocket) {
    for (const std::string proto : {"udp", "tcp"}) {
        SCOPED_TRACE(proto);
        CLIENT *client = Client(proto);
        ASSERT_NE(client, nullptr);
        Caller caller{};
        ASSERT_EQ(clnt_call(client, kWhoCalls, xdr_void, nullptr, xdr_proc<XdrCaller>, &caller, kTimeout),
                  RPC_SUCCESS);
        EXPECT_EQ(caller.address, INADDR_LOOPBACK);
        EXPECT_NE(caller.port, 0u);
        clnt_destroy(client);
    }
}

TEST_P(LoopbackService, RepliesComeFromTheAddressCalled) {
    // Every 127.0.0.0/8 address is this host's, but the routing answers
    // from 127.0.0.1: a connected UDP client of another one drops that.
    for (const u_int host : {0x7F000001u, 0x7F000002u, 0x7F2D0607u}) {
        for (const std::string proto : {"udp", "tcp"}) {
            SCOPED_TRACE(proto + " to " + std::to_string(host & 0xFFFFFF));
            sockaddr_in address = testing::LoopbackAddress(proto == "udp" ? udp_->xp_port : tcp_->xp_port);
            address.sin_addr.s_addr = htonl(host);
            int sock = RPC_ANYSOCK;
            CLIENT *client = proto == "udp" ? clntudp_create(&address, kProg, kVersOne, timeval{1, 0}, &sock)
                                            : clnttcp_create(&address, kProg, kVersOne, &sock, 0, 0);
            ASSERT_NE(client, nullptr);
            Caller local{};
            ASSERT_EQ(clnt_call(client, kWhereCalled, xdr_void, nullptr, xdr_proc<XdrCaller>, &local, timeval{2, 0}),
                      RPC_SUCCESS);
            EXPECT_EQ(local.address, host);
            EXPECT_EQ(local.port, ntohs(address.sin_port));
            clnt_destroy(client);
        }
    }
}

TEST_P(LoopbackService, LargeTcpReplyCrossesFragmentsAndSmallRecordLimitFails) {
    CLIENT *client = Client("tcp");
    ASSERT_NE(client, nullptr);
    u_int count = 3000; // 24 KB: three fragments of the default size
    Item *items = nullptr;
    ASSERT_EQ(clnt_call(client, kList, xdr_proc<xdr_u_int>, &count, xdr_proc<XdrItems>, &items, kTimeout),
              RPC_SUCCESS);
    u_int seen = 0;
    for (Item *i = items; i != nullptr; i = i->next) {
        EXPECT_EQ(i->value, seen++);
    }
    EXPECT_EQ(seen, count);
    xdr_free(xdr_proc<XdrItems>, &items);
    clnt_destroy(client);

    // A client that accepts replies of at most 1 KB.
    int sock = RPC_ANYSOCK;
    sockaddr_in address = testing::LoopbackAddress(tcp_->xp_port);
    CLIENT *small = clnttcp_create(&address, kProg, kVersOne, &sock, 0, 1024);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(clnt_call(small, kList, xdr_proc<xdr_u_int>, &count, xdr_proc<XdrItems>, &items, kTimeout),
              RPC_CANTRECV);
    EXPECT_EQ(items, nullptr);
    clnt_destroy(small);
}

// ---- raw messages to the UDP transport

using kvrpc::testing::Words;

TEST_P(LoopbackService, MalformedCallsGetErrorRepliesOrSilence) {
    struct Case {
        const char *what;
        std::vector<uint8_t> datagram;
        std::vector<uint32_t> reply; // empty: no reply
    };
    const std::vector<Case> cases = {
        {"empty datagram", {}, {}},
        {"xid only", Words({7}), {}},
        {"a reply, not a call", Words({7, 1, 0, 0, 0, 0}), {}},
        {"RPC version 3", Words({7, 0, 3, kProg, 1, 0, 0, 0, 0, 0}), {7, 1, 1, 0, 2, 2}},
        {"cut inside the credentials", Words({7, 0, 2, kProg, 1, 0, 1, 8, 0}), {}},
        {"credentials of 401 bytes", Words({7, 0, 2, kProg, 1, 0, 1, 401}), {7, 1, 1, 1, 1}},
        {"verifier of 0x7FFFFFFF bytes", Words({7, 0, 2, kProg, 1, 0, 0, 0, 0, 0x7FFFFFFF}),
         {7, 1, 1, 1, 1}},
        {"version 2 of a program at 1 and 3", Words({7, 0, 2, kProg, 2, 0, 0, 0, 0, 0}),
         {7, 1, 0, 0, 0, 2, 1, 3}},
        {"echo with a huge string length", Words({7, 0, 2, kProg, 1, kEcho, 0, 0, 0, 0, 0xFFFFFFF0}),
         {7, 1, 0, 0, 0, 4}},
        {"a well-formed null call", Words({7, 0, 2, kProg, 1, 0, 1, 4, 0, 0, 0}), {7, 1, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(kvrpc::testing::ExchangeDatagram(udp_->xp_port, c.datagram, c.reply.empty() ? 300 : 5000), c.reply) << c.what;
    }
}

TEST_P(LoopbackService, TcpRequestInManyFragmentsAndWrites) {
    const int sock = testing::ConnectTcp(tcp_->xp_port);
    ASSERT_GE(sock, 0);
    // An echo call of "abc", cut into fragments of 5, 0, 7 and the rest bytes,
    // each fragment written on its own.
    const auto call = Words({9, 0, 2, kProg, 1, kEcho, 0, 0, 0, 0, 3, 0x61626300});
    const std::vector<size_t> cuts = {5, 0, 7, call.size() - 12};
    size_t at = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const uint32_t header = htonl(static_cast<uint32_t>(cuts[i]) | (i + 1 == cuts.size() ? 0x80000000u : 0));
        ASSERT_EQ(::write(sock, &header, 4), 4);
        if (cuts[i] != 0) {
            ASSERT_EQ(::write(sock, call.data() + at, cuts[i]), static_cast<ssize_t>(cuts[i]));
        }
        at += cuts[i];
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // separate segments
    }
    const auto expected = Words({0x80000020, 9, 1, 0, 0, 0, 0, 3, 0x61626300});
    EXPECT_EQ(testing::ReadBytes(sock, expected.size(), 5000), expected);
    ::close(sock);
}

TEST_P(LoopbackService, OversizedTcpRecordClosesTheConnection) {
    const int sock = testing::ConnectTcp(tcp_->xp_port);
    ASSERT_GE(sock, 0);
    const uint32_t header = htonl(0x80000000u | 0x40000000u); // claims 1 GiB
    ASSERT_EQ(::write(sock, &header, 4), 4);
    pollfd entry{sock, POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 5000), 1);
    char byte;
    EXPECT_EQ(::read(sock, &byte, 1), 0); // closed without an answer
    ::close(sock);

    // The service goes on.
    CLIENT *client = Client("tcp");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(clnt_call(client, kNull, xdr_void, nullptr, xdr_void, nullptr, kTimeout), RPC_SUCCESS);
    clnt_destroy(client);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoopbackService, ::testing::Values(SVC_RUN_SINGLE, SVC_RUN_THREADED),
                         [](const auto &param) { return param.param == SVC_RUN_SINGLE ? "Single" : "Threaded"; });

// ---- the loop's end

TEST(KvrpcServiceLoop, ExitBeforeRunReturnsAtOnce) {
    SVCXPRT *udp = svcudp_create(RPC_ANYSOCK, 0);
    ASSERT_NE(udp, nullptr);
    svc_exit();
    std::thread loop([] { svc_run_ex(SVC_RUN_THREADED); });
    loop.join(); // would hang if the earlier svc_exit were lost
    svc_destroy(udp);
}

TEST(KvrpcServiceLoop, EndedFromAnotherThreadWhileServing) {
    SVCXPRT *udp = svcudp_create(RPC_ANYSOCK, 0);
    ASSERT_NE(udp, nullptr);
    ASSERT_TRUE(svc_register(udp, kProg, kVersOne, Dispatch, 0));
    std::atomic<bool> returned{false};
    std::thread loop([&] {
        svc_run_ex(SVC_RUN_SINGLE);
        returned = true;
    });
    sockaddr_in address = testing::LoopbackAddress(udp->xp_port);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clntudp_create(&address, kProg, kVersOne, timeval{1, 0}, &sock);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(clnt_call(client, kNull, xdr_void, nullptr, xdr_void, nullptr, kTimeout), RPC_SUCCESS);
    EXPECT_FALSE(returned.load());
    svc_exit();
    loop.join();
    EXPECT_TRUE(returned.load());
    // Nothing serves now: the call times out.
    EXPECT_EQ(clnt_call(client, kNull, xdr_void, nullptr, xdr_void, nullptr, timeval{0, 300000}),
              RPC_TIMEDOUT);
    clnt_destroy(client);
    svc_destroy(udp);
}

// ---- client behaviour against a scripted server socket

class ScriptedUdpServer : public ::testing::Test {
  protected:
    void SetUp() override {
        sock_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = testing::LoopbackAddress(0);
        ASSERT_EQ(::bind(sock_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        socklen_t size = sizeof address;
        ::getsockname(sock_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    void TearDown() override { ::close(sock_); }

    // Receives one call and answers with replies built from its xid.
    void Answer(const std::vector<std::vector<uint32_t>> &replies) {
        uint8_t buffer[2048];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got = ::recvfrom(sock_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &size);
        ASSERT_GE(got, 4);
        uint32_t xid;
        std::memcpy(&xid, buffer, 4);
        xid = ntohl(xid);
        for (auto words : replies) {
            words[0] += xid; // the first word is an offset from the call's xid
            std::vector<uint8_t> bytes;
            for (uint32_t w : words) {
                const uint32_t n = htonl(w);
                bytes.insert(bytes.end(), reinterpret_cast<const uint8_t *>(&n),
                             reinterpret_cast<const uint8_t *>(&n) + 4);
            }
            ::sendto(sock_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&from), size);
        }
    }

    int sock_ = -1;
    u_short port_ = 0;
};

TEST_F(ScriptedUdpServer, RepliesWithOtherXidsAreIgnored) {
    std::thread server([&] { Answer({{1, 1, 0, 0, 0, 0, 111}, {0, 1, 0, 0, 0, 0, 222}}); });
    sockaddr_in address = testing::LoopbackAddress(port_);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clntudp_create(&address, kProg, kVersOne, timeval{1, 0}, &sock);
    ASSERT_NE(client, nullptr);
    u_int value = 0;
    EXPECT_EQ(clnt_call(client, 1, xdr_void, nullptr, xdr_proc<xdr_u_int>, &value, kTimeout), RPC_SUCCESS);
    EXPECT_EQ(value, 222u);
    server.join();
    clnt_destroy(client);
}

TEST_F(ScriptedUdpServer, CutResultFailsAndFreesWhatWasDecoded) {
    // Two items, then the flag for a third and nothing more.
    std::thread server([&] { Answer({{0, 1, 0, 0, 0, 0, 1, 10, 1, 20, 1}}); });
    sockaddr_in address = testing::LoopbackAddress(port_);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clntudp_create(&address, kProg, kVersOne, timeval{1, 0}, &sock);
    ASSERT_NE(client, nullptr);
    Item *items = nullptr;
    EXPECT_EQ(clnt_call(client, kList, xdr_void, nullptr, xdr_proc<XdrItems>, &items, kTimeout),
              RPC_CANTDECODERES);
    EXPECT_EQ(items, nullptr); // freed (LeakSanitizer checks the rest)
    server.join();
    clnt_destroy(client);
}

TEST_F(ScriptedUdpServer, SilenceTimesOutAndRetriesAreSent) {
    sockaddr_in address = testing::LoopbackAddress(port_);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clntudp_create(&address, kProg, kVersOne, timeval{0, 100000}, &sock);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(clnt_call(client, kNull, xdr_void, nullptr, xdr_void, nullptr, timeval{0, 450000}),
              RPC_TIMEDOUT);
    int datagrams = 0;
    uint8_t buffer[512];
    while (::recv(sock_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        ++datagrams;
    }
    EXPECT_GE(datagrams, 2); // sent again after the retry interval
    clnt_destroy(client);
}

TEST(KvrpcUdpClient, RefusedPortFailsTheCall) {
    // A port nobody listens on: bind one, note it, close it.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = testing::LoopbackAddress(0);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(probe);
    int sock = RPC_ANYSOCK;
    CLIENT *client = clntudp_create(&address, kProg, kVersOne, timeval{1, 0}, &sock);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(clnt_call(client, kNull, xdr_void, nullptr, xdr_void, nullptr, kTimeout), RPC_CANTRECV);
    clnt_destroy(client);
}

TEST(KvrpcClientCreate, CreateFailsForBadInput) {
    EXPECT_EQ(clnt_create("127.0.0.1", kProg, 1, "sctp"), nullptr);
    EXPECT_EQ(clnt_create(nullptr, kProg, 1, "udp"), nullptr);
    EXPECT_STREQ(clnt_sperrno(RPC_TIMEDOUT), "call timed out");
}

} // namespace
} // namespace kvrpc
