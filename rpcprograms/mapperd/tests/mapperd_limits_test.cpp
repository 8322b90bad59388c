// mapperd_limits_test.cpp - one peer cannot exhaust the port mapper: idle
// TCP connections are bounded per peer and in all and closed after the
// connection time-out; a peer that pipelines requests and never reads the
// replies holds a bounded amount of memory; accept failures back off; the
// table has a size.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "mapperd_fixture.h"

namespace mapperd::testing {
namespace {

using kvrpc::PMAPPROC_GETPORT;
using kvrpc::PMAPPROC_SET;
using Clock = std::chrono::steady_clock;

constexpr kvrpc::u_int kUdp = IPPROTO_UDP;
// The runtime's limits that mapperd keeps.
constexpr int kPerPeer = 32;
constexpr int kInAll = 256;
// mapperd's descriptors beside its connections: standard streams, sockets,
// the loop's events, the started file and its folder, the registry.
constexpr int kFixedFdsAtMost = 24;

// Owns the test's client sockets.
struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds) {
            ::close(fd);
        }
    }
};

// A TCP connection from `source` (a 127.x.y.z address) to 127.0.0.1:111, or -1.
int ConnectFrom(const std::string &source) {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    const sockaddr_in to = kvrpc::testing::LoopbackAddress(kvrpc::PMAPPORT);
    if (::bind(sock, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

// Whether mapperd has closed the connection (end of stream) within waitMs.
bool ClosedByPeer(int sock, int waitMs) {
    pollfd entry{sock, POLLIN, 0};
    char byte = 0;
    return ::poll(&entry, 1, waitMs) == 1 && ::recv(sock, &byte, 1, MSG_DONTWAIT) == 0;
}

// Polls until `done` holds, at most waitMs.
template <typename Done> bool Eventually(Done done, int waitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST_F(MapperdTest, IdleConnectionsAreBoundedPerPeerAndInAllAndTimeOut) {
    // Time-out 4 s: the bounds must hold well before it.
    ASSERT_TRUE(WriteSetting("ConnectionTimeout", 4));
    ASSERT_TRUE(StartMapperd(0));
    const int before = MapperdOpenFds();
    ASSERT_GT(before, 0);
    ASSERT_LE(before, kFixedFdsAtMost);

    Sockets onePeer;
    for (int i = 0; i < 100; ++i) {
        onePeer.fds.push_back(ConnectFrom("127.0.0.1"));
        ASSERT_GE(onePeer.fds.back(), 0);
    }
    EXPECT_TRUE(Eventually([&] { return MapperdOpenFds() <= before + kPerPeer; }, 1500))
        << MapperdOpenFds() << " descriptors for one peer's 100 connections";
    // The oldest went first; the newest are still served.
    EXPECT_TRUE(ClosedByPeer(onePeer.fds.front(), 500));
    EXPECT_EQ(Call("tcp", PMAPPROC_GETPORT, {kvrpc::PMAPPROG, 2, kUdp, 0}), 111u);

    Sockets manyPeers;
    for (int peer = 2; peer < 14; ++peer) {
        for (int i = 0; i < 30; ++i) {
            manyPeers.fds.push_back(ConnectFrom("127.0.0." + std::to_string(peer)));
            ASSERT_GE(manyPeers.fds.back(), 0);
        }
    }
    EXPECT_TRUE(Eventually([&] { return MapperdOpenFds() <= before + kInAll; }, 1500))
        << MapperdOpenFds() << " descriptors for 360 connections of 13 peers";
    EXPECT_EQ(Call("tcp", PMAPPROC_GETPORT, {kvrpc::PMAPPROG, 2, kUdp, 0}), 111u);

    // Quiet for the time-out: every connection is closed.
    EXPECT_TRUE(Eventually([&] { return MapperdOpenFds() == before; }, 10000)) << MapperdOpenFds();
    EXPECT_TRUE(ClosedByPeer(manyPeers.fds.back(), 1000));
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, AcceptBacksOffWhenDescriptorsRunOut) {
    // 40 descriptors: far fewer than the connections allowed.
    ASSERT_TRUE(LaunchMapperd("ulimit -n 40"));
    ASSERT_TRUE(kvrpc::pmap_waitstarted(20000));
    // UBSan checks a virtual call the first time with a pipe, which it cannot
    // make while no descriptor is left (and then reports the call as bad):
    // these calls make it check each path once beforehand (with a second
    // connection open, for the listener's count of connections).
    const int second = ConnectFrom("127.0.0.1");
    for (const char *proto : {"udp", "tcp"}) {
        ASSERT_EQ(Call(proto, PMAPPROC_GETPORT, {kvrpc::PMAPPROG, 2, kUdp, 0}), 111u) << proto;
    }
    ::close(second);
    Sockets clients;
    for (int peer = 2; peer < 6; ++peer) {
        for (int i = 0; i < 20; ++i) {
            clients.fds.push_back(ConnectFrom("127.0.0." + std::to_string(peer))); // queued when not taken
        }
    }
    // Some connections wait in the queue that accept cannot take: the loop
    // must sleep between tries, not spin on the listener.
    const auto cpuTicks = [&] {
        std::ifstream stat("/proc/" + std::to_string(mapperd_.pid()) + "/stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i) {
            if (i == 14 || i == 15) {
                ticks += std::stol(field);
            }
        }
        return ticks;
    };
    const long start = cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long used = cpuTicks() - start;
    EXPECT_TRUE(mapperd_.Running());
    EXPECT_LT(used, ::sysconf(_SC_CLK_TCK)) << used << " ticks of CPU in 2 s with accept failing";
    EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {kvrpc::PMAPPROG, 2, kUdp, 0}), 111u);
    for (int fd : clients.fds) {
        ::close(fd);
    }
    clients.fds.clear();
    EXPECT_EQ(Call("tcp", PMAPPROC_GETPORT, {kvrpc::PMAPPROG, 2, kUdp, 0}), 111u) << "accepting again";
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, PipelinedDumpsFromPeersThatNeverReadStayBounded) {
    ASSERT_TRUE(StartMapperdForMemoryFigures());
    // A full table: every DUMP reply is about 20 KB.
    kvrpc::CLIENT *client = PortMapperClient("tcp");
    ASSERT_NE(client, nullptr);
    int added = 0;
    while (Call(client, PMAPPROC_SET, {400000, static_cast<kvrpc::u_int>(added), kUdp, 1000}) == 1u) {
        ++added;
        ASSERT_LT(added, 5000) << "the table has no bound";
    }
    kvrpc::clnt_destroy(client);
    EXPECT_EQ(added, 1022); // 1024 entries with the port mapper's own two
    const long residentBefore = MapperdResidentKb();

    // Eight peers each write up to 2 MB of DUMP calls and read nothing.
    std::vector<uint8_t> calls;
    for (uint32_t xid = 1; calls.size() < 64 * 1024; ++xid) {
        const auto call = Words({0x80000028, xid, 0, 2, kvrpc::PMAPPROG, 2, kvrpc::PMAPPROC_DUMP, 0, 0, 0, 0});
        calls.insert(calls.end(), call.begin(), call.end());
    }
    Sockets peers;
    for (int i = 0; i < 8; ++i) {
        const int sock = ConnectFrom("127.0.0." + std::to_string(2 + i));
        ASSERT_GE(sock, 0);
        ::fcntl(sock, F_SETFL, O_NONBLOCK);
        peers.fds.push_back(sock);
    }
    for (int round = 0; round < 32; ++round) {
        for (int sock : peers.fds) {
            [[maybe_unused]] const ssize_t sent = ::send(sock, calls.data(), calls.size(), MSG_NOSIGNAL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long residentAfter = MapperdResidentKb();
    std::printf("mapperd resident: %ld KiB with a full table, %ld KiB under 8 pipelining peers\n", residentBefore,
                residentAfter);
    // Without the bound one 64 KB read of DUMP calls queued 32 MB of replies per peer.
    EXPECT_LT(residentAfter - residentBefore, 8 * 1024)
        << "resident " << residentBefore << " KiB before, " << residentAfter << " KiB after";
    EXPECT_EQ(Call("tcp", PMAPPROC_GETPORT, {400000, 7, kUdp, 0}), 1000u);
    EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {400000, 7, kUdp, 0}), 1000u);
    EXPECT_EQ(StopMapperd(), 1);
}

} // namespace
} // namespace mapperd::testing
