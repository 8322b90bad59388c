// pktlink_frame_generator.cpp - the traffic of the capture benchmark: sends
// COUNT Ethernet frames of LENGTH bytes (64 by default) on an interface
// through a packet socket, paced to RATE frames per second (0: as fast as it
// can), in batches of sendmmsg. The frames go to a hardware address no host
// has, so the receiving stack drops them and only a capture sees them.
// Prints the frames sent and the rate reached.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zephrane/version.h"

namespace {

constexpr int kBatch = 32;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv) {
    const char *usage =
        "Usage: pktlink_frame_generator INTERFACE COUNT RATE [LENGTH]\n"
        "Sends COUNT frames of LENGTH bytes (default 64) on INTERFACE at RATE frames\n"
        "per second (0: as fast as it can); prints the frames sent and the rate.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "pktlink_frame_generator", usage); status >= 0) {
        return status;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: pktlink_frame_generator INTERFACE COUNT RATE [LENGTH]\n");
        return 2;
    }
    const char *interface = argv[1];
    const long long count = std::atoll(argv[2]);
    const double rate = std::atof(argv[3]);
    const size_t length = argc > 4 ? static_cast<size_t>(std::atoi(argv[4])) : 64;
    if (count <= 0 || rate < 0 || length < 60 || length > 1514) {
        std::fprintf(stderr, "pktlink_frame_generator: bad arguments\n");
        return 2;
    }
    const int sock = ::socket(AF_PACKET, SOCK_RAW, 0);
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(::if_nametoindex(interface));
    if (sock < 0 || address.sll_ifindex == 0 ||
        ::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "pktlink_frame_generator: %s: %s\n", interface, std::strerror(errno));
        return 1;
    }
    int bypass = 1; // straight to the driver: the queueing layer is not what is measured
    ::setsockopt(sock, SOL_PACKET, PACKET_QDISC_BYPASS, &bypass, sizeof bypass);

    // One frame per batch slot; each carries its number after the UDP header.
    std::vector<std::vector<uint8_t>> frames(kBatch, std::vector<uint8_t>(length, 0));
    const uint8_t destination[6] = {0x02, 0x42, 0x00, 0x00, 0x00, 0x99};
    const uint8_t source[6] = {0x02, 0x42, 0x00, 0x00, 0x00, 0x01};
    for (auto &f : frames) {
        std::memcpy(f.data(), destination, 6);
        std::memcpy(f.data() + 6, source, 6);
        f[12] = 0x08;
        f[14] = 0x45;
        f[22] = 64;
        f[23] = 17;
    }
    mmsghdr messages[kBatch] = {};
    iovec parts[kBatch];
    for (int i = 0; i < kBatch; ++i) {
        parts[i] = {frames[i].data(), length};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }

    long long sent = 0;
    const double start = Now();
    while (sent < count) {
        if (rate > 0) {
            // Wait for the moment this batch is due.
            const double due = start + static_cast<double>(sent) / rate;
            while (Now() < due) {
            }
        }
        const int n = static_cast<int>(std::min<long long>(kBatch, count - sent));
        for (int i = 0; i < n; ++i) {
            const uint32_t number = static_cast<uint32_t>(sent + i);
            std::memcpy(frames[i].data() + 42, &number, sizeof number);
        }
        const int done = ::sendmmsg(sock, messages, static_cast<unsigned>(n), 0);
        if (done < 0) {
            if (errno == ENOBUFS || errno == EAGAIN) continue;
            std::fprintf(stderr, "pktlink_frame_generator: sendmmsg: %s\n", std::strerror(errno));
            return 1;
        }
        sent += done;
    }
    const double elapsed = Now() - start;
    std::printf("sent %lld frames of %zu bytes in %.3f s: %.0f frames/s\n", sent, length, elapsed,
                elapsed > 0 ? static_cast<double>(sent) / elapsed : 0.0);
    return 0;
}
