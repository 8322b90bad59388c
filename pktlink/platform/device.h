// device.h - the capture driver's device: a connection to the service's
// socket, over which control requests go as one packet each way.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sniffer/control_channel.h"
#include "zephrane/unique_fd.h"

namespace pktlink::platform {

class Device {
public:
    // Opens the device of a driver: connects to its service's socket and
    // checks that the service runs as this user or as root. False, with the
    // last-error value set to the errno value, on failure.
    bool Open(std::string_view driverName);
    // Closes the device. The connection is shut down first, so that the
    // service and any watch of the connection see it end at once.
    void Close();
    bool isOpen() const { return socket_.valid(); }

    // Sends a request with its input (and a descriptor to attach) and waits
    // for the reply, whose output must fill `output` exactly. A descriptor
    // attached to the reply goes to *received. True on success; false with
    // the last-error value set to the service's reason or the system's:
    // ETIMEDOUT when no reply came within the limit. Replies to earlier
    // requests that came too late are passed over, so after a time-out the
    // next request gets its own reply.
    bool ControlRequest(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                        int attachFd = -1, zephrane::UniqueFd *received = nullptr);
    // Sends a request without waiting for its reply (which is passed over
    // when it comes). False, with the last-error value set, when it cannot
    // be sent.
    bool PostRequest(uint32_t code);

    // A second descriptor of the connection, for a thread that waits to see
    // the service hang up.
    zephrane::UniqueFd HangupWatch() const;

private:
    uint32_t NextSequence();
    // Receives until the reply to the request numbered `sequence`; 0 or an errno value.
    int AwaitReply(uint32_t sequence, sniffer::Message &reply);

    zephrane::UniqueFd socket_;
    uint32_t lastSequence_ = 0; // the number of the last request sent; 0 is never used
};

} // namespace pktlink::platform
