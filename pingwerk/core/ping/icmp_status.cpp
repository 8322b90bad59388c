// icmp_status.cpp - the table of ICMP status texts.
#include "icmp_status.h"

#include <cstdio>
#include <cstring>

#include "icmp.h"

namespace pingwerk {
namespace {

struct StatusRow {
    uint32_t code;
    const char *text;
};

constexpr StatusRow kStatusTexts[] = {
    {IP_BUF_TOO_SMALL, "General failure"},
    {IP_DEST_NET_UNREACHABLE, "Destination net unreachable"},
    {IP_DEST_HOST_UNREACHABLE, "Destination host unreachable"},
    {IP_DEST_PROT_UNREACHABLE, "Destination protocol unreachable"},
    {IP_DEST_PORT_UNREACHABLE, "Destination port unreachable"},
    {IP_NO_RESOURCES, "No resources"},
    {IP_BAD_OPTION, "Bad option specified"},
    {IP_HW_ERROR, "Hardware error"},
    {IP_PACKET_TOO_BIG, "Packet needs to be fragmented but DF set"},
    {IP_REQ_TIMED_OUT, "Request timed out"},
    {IP_BAD_REQ, "General failure"},
    {IP_BAD_ROUTE, "Invalid source route specified"},
    {IP_TTL_EXPIRED_TRANSIT, "TTL expired in transit"},
    {IP_TTL_EXPIRED_REASSEM, "TTL expired during reassembly"},
    {IP_PARAM_PROBLEM, "IP parameter problem"},
    {IP_SOURCE_QUENCH, "Source quench received"},
    {IP_OPTION_TOO_BIG, "Specified option is too large"},
    {IP_BAD_DESTINATION, "Destination specified is invalid"},
    {IP_GENERAL_FAILURE, "General failure"},
};
static_assert(sizeof kStatusTexts / sizeof kStatusTexts[0] == 19);

} // namespace

StatusText IcmpStatusText(uint32_t code) {
    StatusText out{};
    if (code < kFirstIcmpStatus || code > kLastIcmpStatus) {
        SystemErrorText(code, out.text, sizeof out.text);
        size_t length = std::strlen(out.text);
        while (length > 0 && (out.text[length - 1] == '\r' || out.text[length - 1] == '\n')) {
            out.text[--length] = '\0';
        }
        return out;
    }
    for (const StatusRow &row : kStatusTexts) {
        if (row.code == code) {
            std::snprintf(out.text, sizeof out.text, "%s", row.text);
            return out;
        }
    }
    std::snprintf(out.text, sizeof out.text, "Unknown error");
    return out;
}

} // namespace pingwerk
