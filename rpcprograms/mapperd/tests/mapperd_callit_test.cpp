// mapperd_callit_test.cpp - CALLIT forwarded without holding up the port
// mapper: a target that never answers delays no other call; the programs
// that trust 127.0.0.1 get only their NULL procedure forwarded, from another
// host too; a forwarded reply is bounded to one classic UDP reply; every
// address of a host of several answers from itself.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "callit_forward.h"
#include "mapperd_fixture.h"
#include "multi_address_host.h"

namespace mapperd::testing {
namespace {

using kvrpc::PMAPPROC_SET;
using Clock = std::chrono::steady_clock;

constexpr kvrpc::u_int kUdp = IPPROTO_UDP;
constexpr kvrpc::u_int kEchoProg = 0x20000202;

// Procedure 0 answers nothing; any other answers with as many opaque bytes
// (counted) as its argument word asks for.
void EchoDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *xprt) {
    if (request->rq_proc == 0) {
        kvrpc::svc_sendreply(xprt, kvrpc::xdr_void, nullptr);
        return;
    }
    kvrpc::u_int length = 0;
    if (!kvrpc::svc_getargs(xprt, kvrpc::xdr_proc<kvrpc::xdr_u_int>, &length) || length > 60000) {
        kvrpc::svcerr_decode(xprt);
        return;
    }
    struct Filler {
        kvrpc::u_int length;
    } filler{length};
    const auto xdrFiller = [](kvrpc::XDR *xdrs, void *object) -> kvrpc::bool_t {
        auto *f = static_cast<Filler *>(object);
        std::vector<char> bytes(f->length, 'x');
        return kvrpc::xdr_u_int(xdrs, &f->length) && kvrpc::xdr_opaque(xdrs, bytes.data(), f->length);
    };
    kvrpc::svc_sendreply(xprt, xdrFiller, &filler);
}

// A UDP server in the calling thread's namespace for the given programs
// (version 1 each), registered with mapperd.
class EchoServer {
  public:
    explicit EchoServer(const std::vector<kvrpc::u_int> &programs) : programs_(programs) {
        udp_ = kvrpc::svcudp_create(kvrpc::RPC_ANYSOCK, 0);
        registered_ = udp_ != nullptr;
        for (kvrpc::u_int prog : programs_) {
            registered_ = registered_ && kvrpc::svc_register(udp_, prog, 1, EchoDispatch, IPPROTO_UDP);
        }
        loop_ = std::thread([] { kvrpc::svc_run_ex(kvrpc::SVC_RUN_SINGLE); });
    }
    ~EchoServer() {
        for (kvrpc::u_int prog : programs_) {
            kvrpc::svc_unregister(prog, 1);
        }
        kvrpc::svc_exit();
        loop_.join();
        kvrpc::svc_destroy(udp_);
    }
    bool registered() const { return registered_; }
    uint16_t port() const { return udp_->xp_port; }

  private:
    std::vector<kvrpc::u_int> programs_;
    kvrpc::SVCXPRT *udp_ = nullptr;
    bool registered_ = false;
    std::thread loop_;
};

std::vector<uint8_t> CallitDatagram(uint32_t xid, uint32_t prog, uint32_t proc, uint32_t argument) {
    return Words({xid, 0, 2, kvrpc::PMAPPROG, 2, kvrpc::PMAPPROC_CALLIT, 0, 0, 0, 0, prog, 1, proc, 4, argument});
}

// Sends every datagram to host:111 from one socket, then collects replies
// for waitMs: reply words by xid.
std::map<uint32_t, std::vector<uint32_t>> CallitAll(const char *host,
                                                    const std::vector<std::vector<uint8_t>> &datagrams,
                                                    int waitMs) {
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kvrpc::PMAPPORT);
    ::inet_pton(AF_INET, host, &to.sin_addr);
    for (const auto &d : datagrams) {
        ::sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    std::map<uint32_t, std::vector<uint32_t>> replies;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<uint8_t> buffer(70000);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{sock, POLLIN, 0};
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1) {
            break;
        }
        const ssize_t got = ::recv(sock, buffer.data(), buffer.size(), 0);
        std::vector<uint32_t> words;
        for (ssize_t i = 0; i + 4 <= got; i += 4) {
            words.push_back(uint32_t{buffer[i]} << 24 | uint32_t{buffer[i + 1]} << 16 |
                            uint32_t{buffer[i + 2]} << 8 | buffer[i + 3]);
        }
        if (!words.empty()) {
            replies[words[0]] = words;
        }
    }
    ::close(sock);
    return replies;
}

TEST_F(MapperdTest, SilentCallitTargetDelaysNoOtherCall) {
    ASSERT_TRUE(StartMapperd(0));
    // A registered UDP port whose socket never reads.
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&local), &size), 0);
    ASSERT_EQ(Call("udp", PMAPPROC_SET, {0x20000303, 1, kUdp, ntohs(local.sin_port)}), 1u);
    EchoServer echo({kEchoProg});
    ASSERT_TRUE(echo.registered());

    // Two CALLITs to the silent target, then a NULL and a CALLIT that is
    // answered: each must come back long before the silent target's 5 s.
    const auto replies = CallitAll("127.0.0.1",
                                   {CallitDatagram(1, 0x20000303, 1, 4), CallitDatagram(2, 0x20000303, 1, 4),
                                    Words({3, 0, 2, kvrpc::PMAPPROG, 2, 0, 0, 0, 0, 0}),
                                    CallitDatagram(4, kEchoProg, 1, 8)},
                                   1500);
    EXPECT_EQ(replies.count(1) + replies.count(2), 0u);
    ASSERT_EQ(replies.count(3), 1u) << "the NULL waited for the silent target";
    EXPECT_EQ(replies.at(3), (std::vector<uint32_t>{3, 1, 0, 0, 0, 0}));
    ASSERT_EQ(replies.count(4), 1u);
    // port, results length 16: the count 8 and 8 bytes of 'x'.
    EXPECT_EQ(replies.at(4), (std::vector<uint32_t>{4, 1, 0, 0, 0, 0, echo.port(), 12, 8, 0x78787878, 0x78787878}));
    ::close(silent);
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, EveryAddressOfTheHostAnswersFromItself) {
    ASSERT_TRUE(StartMapperd(0));
    EchoServer echo({kEchoProg});
    ASSERT_TRUE(echo.registered());
    kvrpc::testing::MultiAddressHost host(*netns_);
    ASSERT_TRUE(host.ok());
    for (const auto &address : host.addresses()) {
        SCOPED_TRACE(address.address);
        if (!address.askedFrom.empty()) {
            netns_->Leave();
            ASSERT_TRUE(host.peer().Enter());
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kvrpc::PMAPPORT);
        ASSERT_EQ(::inet_pton(AF_INET, address.address.c_str(), &to.sin_addr), 1);
        // Connected sockets take only replies from the address they called:
        // an answer at once, and one that waited for the forwarded call.
        EXPECT_EQ(kvrpc::testing::ExchangeDatagramConnected(to, Words({5, 0, 2, kvrpc::PMAPPROG, 2, 0, 0, 0, 0, 0}), 2000),
                  (std::vector<uint32_t>{5, 1, 0, 0, 0, 0}));
        EXPECT_EQ(kvrpc::pmap_getport(&to, kvrpc::PMAPPROG, kvrpc::PMAPVERS, kUdp), kvrpc::PMAPPORT);
        EXPECT_EQ(kvrpc::testing::ExchangeDatagramConnected(to, CallitDatagram(6, kEchoProg, 1, 4), 2000),
                  (std::vector<uint32_t>{6, 1, 0, 0, 0, 0, echo.port(), 8, 4, 0x78787878}));
        if (!address.askedFrom.empty()) {
            host.peer().Leave();
            ASSERT_TRUE(netns_->Enter());
        }
    }
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, ForwardedRepliesAreBoundedToOneClassicUdpReply) {
    ASSERT_TRUE(StartMapperd(0));
    EchoServer echo({kEchoProg});
    ASSERT_TRUE(echo.registered());
    // The caller's reply: 32 bytes around the results; the results are the
    // count word and the bytes, padded.
    constexpr uint32_t kFits = kMaxCallitReply - 32 - 4;
    const auto replies = CallitAll("127.0.0.1",
                                   {CallitDatagram(1, kEchoProg, 1, kFits), CallitDatagram(2, kEchoProg, 1, kFits + 4),
                                    CallitDatagram(3, kEchoProg, 1, 60000)},
                                   1500);
    ASSERT_EQ(replies.count(1), 1u);
    EXPECT_EQ(replies.at(1).size() * 4, kMaxCallitReply);
    EXPECT_EQ(replies.count(2), 0u);
    EXPECT_EQ(replies.count(3), 0u) << "a 60 KB answer to a 60-byte request";
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, ProgramsTrustingLoopbackGetOnlyTheirNullForwarded) {
    ASSERT_TRUE(StartMapperd(0));
    const std::vector<kvrpc::u_int> guarded = {100003, 100005, 100021, 100024, 100004, 100007, 100028};
    EchoServer echo(guarded);
    ASSERT_TRUE(echo.registered());
    const auto peer = AddPeerNamespace();
    ASSERT_NE(peer, nullptr);
    netns_->Leave();
    ASSERT_TRUE(peer->Enter());
    // From the other host: procedure 1 of each (silence), procedure 0 of each
    // (answered), and a SET wrapped in CALLIT to the port mapper itself.
    std::vector<std::vector<uint8_t>> datagrams;
    for (size_t i = 0; i < guarded.size(); ++i) {
        datagrams.push_back(CallitDatagram(static_cast<uint32_t>(100 + i), guarded[i], 1, 4));
        datagrams.push_back(Words({static_cast<uint32_t>(200 + i), 0, 2, kvrpc::PMAPPROG, 2, kvrpc::PMAPPROC_CALLIT,
                                   0, 0, 0, 0, guarded[i], 1, 0, 0}));
    }
    datagrams.push_back(Words({300, 0, 2, kvrpc::PMAPPROG, 2, kvrpc::PMAPPROC_CALLIT, 0, 0, 0, 0, kvrpc::PMAPPROG,
                               2, PMAPPROC_SET, 16, 400000, 1, kUdp, 999}));
    const auto replies = CallitAll(kMapperdAddress, datagrams, 1500);
    peer->Leave();
    ASSERT_TRUE(netns_->Enter());
    for (size_t i = 0; i < guarded.size(); ++i) {
        EXPECT_EQ(replies.count(static_cast<uint32_t>(100 + i)), 0u) << guarded[i] << " procedure 1 was forwarded";
        ASSERT_EQ(replies.count(static_cast<uint32_t>(200 + i)), 1u) << guarded[i] << " NULL was not forwarded";
        EXPECT_EQ(replies.at(static_cast<uint32_t>(200 + i)),
                  (std::vector<uint32_t>{static_cast<uint32_t>(200 + i), 1, 0, 0, 0, 0, echo.port(), 0}));
    }
    EXPECT_EQ(replies.count(300), 0u);
    EXPECT_EQ(Call("udp", kvrpc::PMAPPROC_GETPORT, {400000, 1, kUdp, 0}), 0u);
    EXPECT_EQ(StopMapperd(), 1);
}

} // namespace
} // namespace mapperd::testing
