// control_channel.h - one request or reply on the service's socket: a
// MessageHeader, its payload and at most one attached descriptor, sent and
// received as one SOCK_SEQPACKET packet.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sniffer_protocol.h"
#include "zephrane/unique_fd.h"

namespace sniffer {

using zephrane::UniqueFd;

struct Message {
    MessageHeader header{};
    std::array<uint8_t, kMaxPayload> payload{};
    UniqueFd attached; // the descriptor that came with the packet, if any

    std::span<const uint8_t> body() const { return {payload.data(), header.length}; }
};

// Sends one packet: a request (status 0) or the reply to the request with
// that sequence number. 0, or the errno value of the failure.
int SendMessage(int socket, uint32_t code, uint32_t sequence, uint32_t status, std::span<const uint8_t> payload,
                int attachFd = -1);

// Receives one packet into out. 0; ECONNRESET when the peer has closed the
// connection; EPROTO for a packet that is not a well-formed message (too
// short, too long, a length that disagrees, more than one descriptor),
// with out.header filled when the packet held a whole header, so that the
// refusal can answer it; otherwise the errno value of the failure.
// Descriptors of a refused packet are closed.
int ReceiveMessage(int socket, Message &out);

} // namespace sniffer
