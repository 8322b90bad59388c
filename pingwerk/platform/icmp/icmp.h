// icmp.h - the ICMP echo layer: create a handle, send one echo request and
// wait for its answer, close the handle. Reached through a table of function
// pointers (IcmpApi), so the pages' workers run against a scripted layer in
// tests and against the system's in the program.
//
// The system's layer uses an ICMP datagram socket when the system allows
// them (net.ipv4.ping_group_range), else a raw ICMP socket (root or
// cap_net_raw). Reports of routers (time exceeded, unreachable, parameter
// problem, source quench) become the status codes below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pingwerk {

// Status of a reply, or the error of a send that got none.
enum IcmpStatus : uint32_t {
    IP_SUCCESS = 0,
    IP_BUF_TOO_SMALL = 11001,
    IP_DEST_NET_UNREACHABLE = 11002,
    IP_DEST_HOST_UNREACHABLE = 11003,
    IP_DEST_PROT_UNREACHABLE = 11004,
    IP_DEST_PORT_UNREACHABLE = 11005,
    IP_NO_RESOURCES = 11006,
    IP_BAD_OPTION = 11007,
    IP_HW_ERROR = 11008,
    IP_PACKET_TOO_BIG = 11009,
    IP_REQ_TIMED_OUT = 11010,
    IP_BAD_REQ = 11011,
    IP_BAD_ROUTE = 11012,
    IP_TTL_EXPIRED_TRANSIT = 11013,
    IP_TTL_EXPIRED_REASSEM = 11014,
    IP_PARAM_PROBLEM = 11015,
    IP_SOURCE_QUENCH = 11016,
    IP_OPTION_TOO_BIG = 11017,
    IP_BAD_DESTINATION = 11018,
    IP_GENERAL_FAILURE = 11050,
};

// Neither an ICMP datagram socket nor a raw one may be opened here. Codes
// outside 11001..11050 are system errors (errno values) or this one.
constexpr uint32_t kIcmpSocketsNotAllowed = 0x20002001;

constexpr uint8_t IP_FLAG_DF = 0x02; // don't fragment
// The most data one echo request can carry (65535 - IP header - ICMP header).
constexpr size_t kMaxEchoData = 65507;

struct IpOptions {
    uint8_t ttl;
    uint8_t tos;
    uint8_t flags;
    uint8_t optionsSize; // IP option bytes are not supported: always 0
    uint32_t optionsData;
};
static_assert(sizeof(IpOptions) == 8);

// The 28-byte header at the start of a reply area; the echoed data follow it.
struct IcmpEchoReply {
    uint32_t address;       // who answered, network order in memory
    uint32_t status;        // IcmpStatus
    uint32_t roundTripTime; // milliseconds
    uint16_t dataSize;      // bytes of echoed data after the header
    uint16_t reserved;
    uint32_t dataOffset;    // where the data start, from the reply area's start
    IpOptions options;      // of the reply: its TTL and TOS
};
static_assert(sizeof(IcmpEchoReply) == 28);
static_assert(offsetof(IcmpEchoReply, roundTripTime) == 8);
static_assert(offsetof(IcmpEchoReply, options) == 20);
constexpr size_t kReplyHeaderSize = sizeof(IcmpEchoReply);

struct IcmpHandleRecord;
using IcmpHandle = IcmpHandleRecord *;

struct IcmpApi {
    void *context;
    // A handle, or nullptr with *error set.
    IcmpHandle (*create)(void *context, uint32_t *error);
    // Sends one request and waits at most timeoutMs for its answer. Returns
    // the number of replies in the reply area (1), or 0 with *error set
    // (IP_REQ_TIMED_OUT when nothing came). The reply area must hold at least
    // kReplyHeaderSize bytes; the header is filled whenever 1 is returned.
    uint32_t (*sendEcho)(void *context, IcmpHandle handle, uint32_t destination, const void *data,
                         uint16_t dataSize, const IpOptions *options, void *replyArea,
                         uint32_t replySize, uint32_t timeoutMs, uint32_t *error);
    void (*close)(void *context, IcmpHandle handle);
};

// An open handle, closed through the table that made it.
class IcmpCloser {
  public:
    explicit IcmpCloser(const IcmpApi &api) : api_(&api) {}
    void operator()(IcmpHandle handle) const { api_->close(api_->context, handle); }

  private:
    const IcmpApi *api_;
};
using OwnedIcmpHandle = std::unique_ptr<IcmpHandleRecord, IcmpCloser>;

// A handle from `api`: empty with *error set when there is none.
inline OwnedIcmpHandle OpenIcmpHandle(const IcmpApi &api, uint32_t *error) {
    return OwnedIcmpHandle(api.create(api.context, error), IcmpCloser(api));
}

// The system's layer.
const IcmpApi &SystemIcmp();

// Whether this process may open an ICMP datagram or a raw ICMP socket (one
// is opened and closed again): what the system's layer needs.
bool IcmpSocketsAllowed();

enum class IcmpSocketKind { Datagram, Raw };
// Which kind of socket a handle of the system's layer uses.
IcmpSocketKind SocketKindOf(IcmpHandle handle);

// The text of a system error code: an errno value, or kIcmpSocketsNotAllowed.
void SystemErrorText(uint32_t code, char *text, size_t size);

} // namespace pingwerk
