// send_echo.cpp - one echo request of the Ping page and its output line.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "address.h"
#include "icmp_status.h"
#include "ping.h"

namespace pingwerk {

uint32_t SendEcho(const IcmpApi &icmp, IcmpHandle handle, OutputPane &pane, uint32_t destination,
                  int bufferSize, int ttl, uint32_t timeout, bool *replied) {
    if (replied != nullptr) {
        *replied = false;
    }
    const size_t n = static_cast<size_t>(std::max(bufferSize, kMinBufferSize));
    if (n > kMaxEchoData) {
        // More than one request can carry: refused before any allocation.
        AppendOutput(pane, "%s", IcmpStatusText(EMSGSIZE).c_str());
        return 0;
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(2 * n + kReplyHeaderSize);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    std::fill_n(buffer.begin(), n, kEchoFill);
    uint8_t *const request = buffer.data();
    uint8_t *const replyArea = buffer.data() + n;

    const IpOptions options{static_cast<uint8_t>(ttl & 0xFF), 0, 0, 0, 0};
    uint32_t error = 0;
    const uint32_t replies =
        icmp.sendEcho(icmp.context, handle, destination, request, static_cast<uint16_t>(n), &options,
                      replyArea, static_cast<uint32_t>(n + kReplyHeaderSize), timeout, &error);
    IcmpEchoReply reply{};
    std::memcpy(&reply, replyArea, sizeof reply);
    if (replies == 1 && reply.status == IP_SUCCESS) {
        const bool same = reply.dataSize == n && std::memcmp(request, replyArea + kReplyHeaderSize, n) == 0;
        if (same) {
            AppendOutput(pane, "Reply from %s  %ld ms", FormatAddress(reply.address).c_str(),
                         static_cast<long>(reply.roundTripTime));
        } else {
            AppendOutput(pane, "Reply from %s  %ld ms: invalid buffer data", FormatAddress(reply.address).c_str(),
                         static_cast<long>(reply.roundTripTime));
        }
        if (replied != nullptr) {
            *replied = same;
        }
    } else if (replies == 1) {
        AppendOutput(pane, "%s", IcmpStatusText(reply.status).c_str());
    } else {
        AppendOutput(pane, "%s", IcmpStatusText(error).c_str());
    }
    return reply.roundTripTime;
}

} // namespace pingwerk
