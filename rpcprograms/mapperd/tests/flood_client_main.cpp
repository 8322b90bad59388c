// flood_client_main.cpp - one flooding user of the port mapper flood test,
// a program of its own so that the test can start several as another user
// (forking a test process that runs threads could hang the child):
//   datagrams SEED   noise (even seeds) or mutated calls (odd seeds) over UDP
//   records SEED     mutated calls as TCP records on one connection
//   stall MS         TCP connections that send half a record, held MS ms
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "kvrpc.h"
#include "raw_messages.h"

namespace mapperd::testing {
namespace {

using kvrpc::testing::Words;

constexpr kvrpc::u_int kUdp = IPPROTO_UDP;
constexpr kvrpc::u_int kFirstProgram = 500000; // the first program the flood test registers
constexpr int kDatagramsPerSender = 40000;
constexpr int kTcpRecords = 4000;
constexpr int kStalledConnections = 40;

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
// never waiting for it (a record the socket does not take is dropped), and
// whatever replies came read between records; a connection mapperd closes
// is made anew.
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
        bool open = ::send(sock, record.data(), record.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0 || errno == EAGAIN;
        char reply[65536];
        ssize_t got = 0;
        while (open && (got = ::recv(sock, reply, sizeof reply, MSG_DONTWAIT)) > 0) {
        }
        open = open && (got < 0 && errno == EAGAIN);
        if (!open) {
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

} // namespace
} // namespace mapperd::testing

int main(int argc, char **argv) {
    if (argc != 3) {
        return 2;
    }
    const unsigned value = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    if (std::strcmp(argv[1], "datagrams") == 0) {
        return mapperd::testing::SendDatagrams(value);
    }
    if (std::strcmp(argv[1], "records") == 0) {
        return mapperd::testing::SendRecords(value);
    }
    if (std::strcmp(argv[1], "stall") == 0) {
        return mapperd::testing::StallConnections(std::chrono::milliseconds(value));
    }
    return 2;
}
