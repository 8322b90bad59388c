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
namespace {

// One request and what it came to; false when there is nothing to show (no
// memory for the request).
bool RequestEcho(const IcmpApi &icmp, IcmpHandle handle, uint32_t destination, int bufferSize, int ttl,
                 uint32_t timeout, EchoRecord &result) {
    result = EchoRecord{};
    result.kind = RecordKind::kEcho;
    const size_t n = static_cast<size_t>(std::max(bufferSize, kMinBufferSize));
    if (n > kMaxEchoData) {
        // More than one request can carry: refused before any allocation.
        result.status = EMSGSIZE;
        return true;
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(2 * n + kReplyHeaderSize);
    } catch (const std::bad_alloc &) {
        return false;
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
    result.rtt = reply.roundTripTime;
    if (replies == 1 && reply.status == IP_SUCCESS) {
        result.address = reply.address;
        result.sameData = reply.dataSize == n && std::memcmp(request, replyArea + kReplyHeaderSize, n) == 0;
    } else if (replies == 1) {
        result.status = reply.status;
    } else {
        // A layer that names no error for a missing reply still gets a failure line.
        result.status = error != IP_SUCCESS ? error : IP_GENERAL_FAILURE;
    }
    return true;
}

} // namespace

void AppendEchoLine(OutputPane &pane, const EchoRecord &result) {
    if (result.status != IP_SUCCESS) {
        AppendOutput(pane, "%s", IcmpStatusText(result.status).c_str());
    } else if (result.sameData) {
        AppendOutput(pane, "Reply from %s  %ld ms", FormatAddress(result.address).c_str(), result.rtt);
    } else {
        AppendOutput(pane, "Reply from %s  %ld ms: invalid buffer data", FormatAddress(result.address).c_str(),
                     result.rtt);
    }
}

uint32_t SendEcho(const IcmpApi &icmp, IcmpHandle handle, OutputPane &pane, uint32_t destination,
                  int bufferSize, int ttl, uint32_t timeout, bool *replied, const RecordSink &records) {
    if (replied != nullptr) {
        *replied = false;
    }
    EchoRecord result;
    if (!RequestEcho(icmp, handle, destination, bufferSize, ttl, timeout, result)) {
        return 0;
    }
    if (records.put != nullptr) {
        records.put(records.context, result);
    } else {
        AppendEchoLine(pane, result);
    }
    if (replied != nullptr) {
        *replied = result.status == IP_SUCCESS && result.sameData;
    }
    return static_cast<uint32_t>(result.rtt);
}

} // namespace pingwerk
