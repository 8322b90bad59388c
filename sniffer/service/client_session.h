// client_session.h - the service's side of one client connection: the
// answers to the control requests, and the bind they set up (the capture
// source, the ring in its memfd, the eventfd to signal, the delivery). The
// filter items belong to the connection and carry over from bind to bind.
#pragma once

#include <memory>
#include <string>

#include "address_filter.h"
#include "capture_source.h"
#include "frame_delivery.h"
#include "ring_writer.h"
#include "service_settings.h"
#include "sniffer/control_channel.h"
#include "sniffer/shared_memory.h"
#include "zephrane/unique_fd.h"

namespace sniffer {

using zephrane::UniqueFd;

// The service's own base for ring addresses: any value works as long as
// base + ring size stays below 2^32; one far from the library's base (0)
// keeps the two spaces from being confused.
inline constexpr uint32_t kDriverSpaceBase = 0x10000000;
static_assert(uint64_t{kDriverSpaceBase} + kMaxRingSize < (uint64_t{1} << 32));

class ClientSession {
public:
    ClientSession(UniqueFd client, const ServiceSettings &settings);
    ~ClientSession();

    int clientDescriptor() const { return client_.get(); }
    // Reads and answers one request. False when the connection has ended.
    bool HandleRequest();

    // The bound source's descriptor and time-out for the service's poll.
    int sourceDescriptor() const;
    int sourceTimeoutMs() const;
    void RunSource();

private:
    struct Binding {
        std::string adapter;
        UniqueFd memory;
        MappedRegion region;
        std::unique_ptr<RingWriter> ring;
        UniqueFd dataEvent;
        std::unique_ptr<CaptureSource> source;
        std::unique_ptr<FrameDelivery> delivery;
        bool started = false;
        uint64_t kernelDropped = 0;
    };

    // Each returns the reply's status; a reply is sent for every request.
    int Bind(Message &request);
    int Unbind();
    int SetFilter(const Message &request);
    int SetProgram(const Message &request);
    CaptureStatistics Statistics();
    // Answers the request with that header: its code and sequence number.
    void Reply(const MessageHeader &request, int status, std::span<const uint8_t> payload = {}, int attachFd = -1);
    void EndBinding();

    UniqueFd client_;
    ServiceSettings settings_;
    AddressFilter filter_;
    uint32_t filterRequests_ = 0;
    std::unique_ptr<Binding> binding_;
    CaptureStatistics lastBind_{}; // the counters of the last bind, once it has ended
};

} // namespace sniffer
