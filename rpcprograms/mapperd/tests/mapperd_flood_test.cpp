// mapperd_flood_test.cpp - mapperd under a flood on loopback, bounded in
// count and time: users sending noise, mutated calls over UDP and TCP, and
// TCP connections that send half a record and stall, while a client keeps
// making valid calls. Every valid call is answered, every registered
// program stays, resident memory stays flat, and no stalled client blocks
// the others.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "mapperd_fixture.h"

namespace mapperd::testing {
namespace {

using kvrpc::PMAPPROC_GETPORT;
using kvrpc::PMAPPROC_SET;
using kvrpc::testing::RunAsUser;
using Clock = std::chrono::steady_clock;

constexpr kvrpc::u_int kUdp = IPPROTO_UDP;
constexpr kvrpc::u_int kTcp = IPPROTO_TCP;
constexpr uid_t kFlooder = 65534;
constexpr int kPrograms = 20;
constexpr kvrpc::u_int kFirstProgram = 500000;
constexpr int kDatagramsPerSender = 40000;
constexpr int kTcpRecords = 4000;
constexpr int kStalledConnections = 40;
constexpr auto kFloodLimit = std::chrono::seconds(40);

sockaddr_in PortMapperAddress() { return kvrpc::testing::LoopbackAddress(kvrpc::PMAPPORT); }

// The calls a mutation starts from: every procedure, with plausible arguments.
std::vector<std::vector<uint8_t>> ValidCalls() {
    constexpr uint32_t P = kvrpc::PMAPPROG;
    return {
        Words({1, 0, 2, P, 2, 0, 0, 0, 0, 0}),
        Words({2, 0, 2, P, 2, 1, 0, 0, 0, 0, kFirstProgram, 1, kUdp, 4000}),
        Words({3, 0, 2, P, 2, 2, 0, 0, 0, 0, kFirstProgram, 1, kUdp, 0}),
        Words({4, 0, 2, P, 2, 3, 0, 0, 0, 0, kFirstProgram + 3, 1, kUdp, 0}),
        Words({5, 0, 2, P, 2, 4, 0, 0, 0, 0}),
        Words({6, 0, 2, P, 2, 5, 0, 0, 0, 0, kFirstProgram + 5, 1, 1, 4, 7}),
        Words({7, 0, 2, P, 2, 3, 0, 0, 0, 0, P, 2, kUdp, 0}),
    };
}

// Changes one to three bytes of a valid call.
std::vector<uint8_t> Mutated(const std::vector<uint8_t> &call, std::mt19937 &random) {
    std::vector<uint8_t> bytes = call;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < changes; ++i) {
        bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    }
    return bytes;
}

// A flooding user: datagrams of noise (even) or mutated calls (odd seeds).
int SendDatagrams(unsigned seed) {
    std::mt19937 random(seed);
    const auto calls = ValidCalls();
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = PortMapperAddress();
    std::vector<uint8_t> noise(1500);
    for (int i = 0; i < kDatagramsPerSender; ++i) {
        std::vector<uint8_t> datagram;
        if (seed % 2 == 0) {
            noise.resize(random() % 1500);
            for (auto &b : noise) {
                b = static_cast<uint8_t>(random());
            }
            datagram = noise;
        } else {
            datagram = Mutated(calls[random() % calls.size()], random);
        }
        ::sendto(sock, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to);
        char reply[2048];
        while (::recv(sock, reply, sizeof reply, MSG_DONTWAIT) > 0) {
        }
    }
    ::close(sock);
    return 0;
}

// A flooding user over TCP: records of mutated calls on one connection,
// replies read when they come (a connection mapperd closes is made anew).
int SendRecords(unsigned seed) {
    std::mt19937 random(seed);
    const auto calls = ValidCalls();
    const sockaddr_in to = PortMapperAddress();
    int sock = -1;
    for (int i = 0; i < kTcpRecords; ++i) {
        if (sock < 0) {
            sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
                ::close(sock);
                sock = -1;
                continue;
            }
        }
        const auto body = Mutated(calls[random() % calls.size()], random);
        auto record = Words({0x80000000u | static_cast<uint32_t>(body.size())});
        record.insert(record.end(), body.begin(), body.end());
        char reply[4096];
        if (::send(sock, record.data(), record.size(), MSG_NOSIGNAL) < 0 ||
            ::recv(sock, reply, sizeof reply, MSG_DONTWAIT) == 0) {
            ::close(sock);
            sock = -1;
        }
    }
    if (sock >= 0) {
        ::close(sock);
    }
    return 0;
}

// Connections from another loopback address that send half a record and
// stall, held for `hold`.
int StallConnections(std::chrono::milliseconds hold) {
    std::vector<int> socks;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000032); // 127.0.0.50
    const sockaddr_in to = PortMapperAddress();
    const auto half = Words({0x80000064, 99, 0, 2, kvrpc::PMAPPROG, 2}); // 100 bytes claimed, 20 sent
    for (int i = 0; i < kStalledConnections; ++i) {
        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(sock, reinterpret_cast<const sockaddr *>(&from), sizeof from) == 0 &&
            ::connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) {
            ::send(sock, half.data(), half.size(), MSG_NOSIGNAL);
        }
        socks.push_back(sock);
    }
    std::this_thread::sleep_for(hold);
    for (int sock : socks) {
        ::close(sock);
    }
    return 0;
}

TEST_F(MapperdTest, FloodLeavesValidCallsAnsweredAndProgramsRegistered) {
    ASSERT_TRUE(StartMapperdForMemoryFigures());
    std::vector<std::string> expected = {"100000/2/6/111", "100000/2/17/111"};
    for (int i = 0; i < kPrograms; ++i) {
        const kvrpc::u_int prog = kFirstProgram + static_cast<kvrpc::u_int>(i);
        ASSERT_EQ(Call("tcp", PMAPPROC_SET, {prog, 1, kUdp, 3000u + i}), 1u);
        ASSERT_EQ(Call("udp", PMAPPROC_SET, {prog, 1, kTcp, 3100u + i}), 1u);
        expected.push_back(std::to_string(prog) + "/1/17/" + std::to_string(3000 + i));
        expected.push_back(std::to_string(prog) + "/1/6/" + std::to_string(3100 + i));
    }
    ASSERT_EQ(Dump("udp"), expected);
    const long residentBefore = MapperdResidentKb();

    std::atomic<int> floodersLeft{0};
    std::vector<std::thread> flooders;
    const auto flood = [&](std::function<int()> body) {
        ++floodersLeft;
        flooders.emplace_back([&floodersLeft, body] {
            RunAsUser(kFlooder, body, 60000);
            --floodersLeft;
        });
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        flood([seed] { return SendDatagrams(seed); });
    }
    flood([] { return SendRecords(11); });
    flood([] { return StallConnections(std::chrono::seconds(8)); });

    // Valid calls all along, over both transports, until every flooder ended.
    int calls = 0;
    int failures = 0;
    std::string firstFailure;
    const auto deadline = Clock::now() + kFloodLimit;
    while (floodersLeft.load() > 0 && Clock::now() < deadline) {
        const int i = calls % kPrograms;
        const kvrpc::u_int prog = kFirstProgram + static_cast<kvrpc::u_int>(i);
        const char *proto = calls % 2 == 0 ? "udp" : "tcp";
        const uint32_t port = Call(proto, PMAPPROC_GETPORT, {prog, 1, kUdp, 0});
        ++calls;
        if (port != 3000u + static_cast<uint32_t>(i)) {
            ++failures;
            if (firstFailure.empty()) {
                firstFailure = std::string(proto) + " GETPORT " + std::to_string(prog) + " gave " + std::to_string(port);
            }
        }
    }
    for (auto &f : flooders) {
        f.join();
    }
    EXPECT_LT(Clock::now(), deadline) << "the flood did not end in time";
    EXPECT_GT(calls, 20);
    EXPECT_EQ(failures, 0) << firstFailure;

    // Let mutated SETs settle, then: every program registered before is there.
    const std::vector<std::string> after = Dump("tcp");
    for (const std::string &row : expected) {
        EXPECT_NE(std::find(after.begin(), after.end(), row), after.end()) << row << " is gone";
    }
    const long residentAfter = MapperdResidentKb();
    std::printf("mapperd resident: %ld KiB before the flood, %ld KiB after; %d valid calls answered\n",
                residentBefore, residentAfter, calls);
    EXPECT_LT(residentAfter - residentBefore, 8 * 1024);
    EXPECT_EQ(StopMapperd(), 1);
}

} // namespace
} // namespace mapperd::testing
