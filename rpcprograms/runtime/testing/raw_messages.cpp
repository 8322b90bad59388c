// raw_messages.cpp - hand-made RPC messages for tests.
#include "raw_messages.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kvrpc::testing {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(w >> shift));
        }
    }
    return bytes;
}

namespace {

// Sends the datagram on sock (to `to`, or to its peer when connected) and
// reads one reply as words.
std::vector<uint32_t> SendAndReadWords(int sock, const sockaddr_in *to, const std::vector<uint8_t> &datagram,
                                       int waitMs) {
    ::sendto(sock, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(to),
             to != nullptr ? sizeof *to : 0);
    std::vector<uint32_t> words;
    pollfd entry{sock, POLLIN, 0};
    if (::poll(&entry, 1, waitMs) == 1) {
        uint8_t buffer[2048];
        const ssize_t got = ::recv(sock, buffer, sizeof buffer, 0);
        for (ssize_t i = 0; i + 4 <= got; i += 4) {
            uint32_t w;
            std::memcpy(&w, buffer + i, 4);
            words.push_back(ntohl(w));
        }
    }
    ::close(sock);
    return words;
}

} // namespace

std::vector<uint32_t> ExchangeDatagram(uint16_t port, const std::vector<uint8_t> &datagram, int waitMs) {
    const sockaddr_in address = LoopbackAddress(port);
    return SendAndReadWords(::socket(AF_INET, SOCK_DGRAM, 0), &address, datagram, waitMs);
}

std::vector<uint32_t> ExchangeDatagramConnected(const sockaddr_in &to, const std::vector<uint8_t> &datagram,
                                                int waitMs) {
    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (::connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::close(sock);
        return {};
    }
    return SendAndReadWords(sock, nullptr, datagram, waitMs);
}

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int ConnectTcp(uint16_t port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

std::vector<uint8_t> ReadBytes(int sock, size_t count, int waitMs) {
    std::vector<uint8_t> bytes(count);
    size_t have = 0;
    while (have < count) {
        pollfd entry{sock, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) != 1) {
            break;
        }
        const ssize_t got = ::read(sock, bytes.data() + have, count - have);
        if (got <= 0) {
            break;
        }
        have += static_cast<size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

} // namespace kvrpc::testing
