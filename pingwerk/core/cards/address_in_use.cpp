// address_in_use.cpp - IsAddressInUse.
#include "address_in_use.h"

#include <algorithm>
#include <cstring>

namespace pingwerk {
namespace {

constexpr char kProbeData[] = "12345678901234567890";
constexpr size_t kProbeSize = sizeof kProbeData - 1;

} // namespace

int IsAddressInUse(const IcmpApi &icmp, uint32_t address, uint32_t timeoutMs, uint32_t &lastError,
                   std::span<const uint32_t> ownAddresses)
{
    lastError = 0;
    uint32_t error = 0;
    const OwnedIcmpHandle handle = OpenIcmpHandle(icmp, &error);
    if (!handle)
        return 0;
    alignas(IcmpEchoReply) uint8_t replyArea[kReplyHeaderSize + kProbeSize] = {};
    const uint32_t replies = icmp.sendEcho(icmp.context, handle.get(), address, kProbeData, kProbeSize, nullptr,
                                           replyArea, sizeof replyArea, timeoutMs, &error);
    uint32_t reporter = 0;
    if (replies == 1) {
        IcmpEchoReply reply;
        std::memcpy(&reply, replyArea, sizeof reply);
        if (reply.status == IP_SUCCESS)
            return 1;
        error = reply.status;
        reporter = reply.address;
    }
    // A router's report names the router; one without a sender (a send
    // refused at once) or sent by this machine comes from its own neighbour
    // lookup.
    const bool ownReport =
        reporter == 0 || std::find(ownAddresses.begin(), ownAddresses.end(), reporter) != ownAddresses.end();
    if (error == IP_DEST_HOST_UNREACHABLE && ownReport)
        error = IP_REQ_TIMED_OUT;
    if (error == IP_REQ_TIMED_OUT)
        return 0;
    lastError = error;
    return 1;
}

} // namespace pingwerk
