// sniffer_request_fuzz.cpp - fuzz target: packets a client sends to the
// capture service. Each part of the input is one packet on a connected
// SOCK_SEQPACKET pair; the service's session reads and answers it, and the
// answer is read back as the library reads answers. The same parts are
// taken as filter requests and as frames by an address filter, as the
// service's delivery filters frames after SET_FILTER.
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "address_filter.h"
#include "client_session.h"
#include "fuzz_support.h"
#include "sniffer/control_channel.h"

namespace {

using zephrane::fuzz::Require;

// A reply the library can take: one well-formed packet answering the
// request's code and repeating its sequence number, by which the library
// tells it from a late reply. A packet too short for a header has neither;
// its refusal answers code 0, number 0.
void ReadReply(int socket, std::span<const uint8_t> packet) {
    sniffer::MessageHeader request{};
    if (packet.size() >= sizeof request) std::memcpy(&request, packet.data(), sizeof request);
    sniffer::Message reply;
    Require(sniffer::ReceiveMessage(socket, reply) == 0, "the service's reply is not a well-formed message");
    Require(reply.header.code == request.code, "a reply to another request");
    Require(reply.header.sequence == request.sequence, "a reply that does not repeat its request's number");
    Require(packet.size() >= sizeof request || reply.header.status == EPROTO, "a packet without a header taken");
    Require(reply.header.status != 0 || reply.header.length <= sniffer::kMaxPayload, "a reply payload too long");
}

void FilterFrames(const std::vector<std::span<const uint8_t>> &parts) {
    sniffer::AddressFilter filter;
    for (std::span<const uint8_t> part : parts) {
        if (part.size() >= sizeof(sniffer::MessageHeader) + sizeof(sniffer::FilterRequest)) {
            sniffer::FilterRequest request;
            std::memcpy(&request, part.data() + sizeof(sniffer::MessageHeader), sizeof request);
            filter.Apply(request);
        }
        const bool passes = filter.Passes(part);
        Require(passes || !filter.passesAll(), "a frame refused by an empty filter");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<std::span<const uint8_t>> parts = zephrane::fuzz::SplitParts({data, size});
    int pair[2];
    Require(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0, "no socket pair");
    zephrane::UniqueFd client(pair[0]);
    {
        sniffer::ClientSession session(zephrane::UniqueFd(pair[1]), sniffer::ServiceSettings{});
        for (std::span<const uint8_t> packet : parts) {
            // An empty packet reads as the end of the connection; a packet the
            // socket cannot take is not sent.
            if (packet.empty()) continue;
            if (send(client.get(), packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) continue;
            if (!session.HandleRequest()) break;
            ReadReply(client.get(), packet);
        }
    }
    FilterFrames(parts);
    return 0;
}
