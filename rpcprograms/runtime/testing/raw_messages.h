// raw_messages.h - hand-made RPC messages for tests: XDR words as bytes, and
// one datagram exchange with a service on 127.0.0.1 (or any address).
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kvrpc::testing {

// The words big-endian, as XDR writes them.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words);

// Sends one datagram to 127.0.0.1:port; the reply's words, or nothing when
// no reply came within waitMs.
std::vector<uint32_t> ExchangeDatagram(uint16_t port, const std::vector<uint8_t> &datagram, int waitMs);

// Sends one datagram from a socket connected to `to`, so that only a reply
// from that very address and port is taken; the reply's words, or nothing.
std::vector<uint32_t> ExchangeDatagramConnected(const sockaddr_in &to, const std::vector<uint8_t> &datagram,
                                                int waitMs);

// 127.0.0.1 at `port` (host order).
sockaddr_in LoopbackAddress(uint16_t port);

// A TCP connection to 127.0.0.1:port, or -1.
int ConnectTcp(uint16_t port);
// Reads exactly `count` bytes, waiting at most waitMs for each piece; fewer
// when the connection ends or stays silent.
std::vector<uint8_t> ReadBytes(int sock, size_t count, int waitMs);

} // namespace kvrpc::testing
