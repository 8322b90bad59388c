// icmp_socket.cpp - the system's ICMP echo layer on an ICMP datagram socket
// (reports of routers through IP_RECVERR) or, when those are not allowed, a
// raw ICMP socket (reports arrive as ICMP messages quoting our request). Each
// answer is matched to its request by sequence number, and on raw sockets
// also by our identifier; round-trip times come from the kernel's receive
// time stamps.
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "icmp_packet.h"
#include "icmp.h"

namespace pingwerk {

struct IcmpHandleRecord {
    int fd = -1;
    uint32_t openError = 0; // why there is no socket, when fd is -1
    IcmpSocketKind kind = IcmpSocketKind::Datagram;
    uint16_t identifier = 0; // ours, on raw sockets; the kernel sets it on datagram sockets
    uint16_t sequence = 0;
    std::vector<uint8_t> packet;  // the request being sent
    std::vector<uint8_t> receive; // one incoming message

    IcmpHandleRecord() = default;
    ~IcmpHandleRecord() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    IcmpHandleRecord(const IcmpHandleRecord &) = delete;
    IcmpHandleRecord &operator=(const IcmpHandleRecord &) = delete;
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReceiveSize = 65536 + 512;

bool Enable(int fd, int level, int option) {
    const int on = 1;
    return ::setsockopt(fd, level, option, &on, sizeof on) == 0;
}

// Closes a socket that could not be set up; errno stays that of the failure.
int CloseFailed(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

int OpenDatagram() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        return -1;
    }
    if (!Enable(fd, SOL_IP, IP_RECVERR) || !Enable(fd, SOL_IP, IP_RECVTTL) ||
        !Enable(fd, SOL_SOCKET, SO_TIMESTAMPNS)) {
        return CloseFailed(fd);
    }
    return fd;
}

int OpenRaw() {
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        return -1;
    }
    // Only what can answer an echo request reaches the socket.
    icmp_filter filter{};
    filter.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH) |
                    (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
    if (::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0 ||
        !Enable(fd, SOL_SOCKET, SO_TIMESTAMPNS)) {
        return CloseFailed(fd);
    }
    return fd;
}

uint16_t NextRawIdentifier() {
    static std::atomic<uint32_t> count{0};
    return static_cast<uint16_t>(static_cast<uint32_t>(::getpid()) * 31u + count++ * 7919u);
}

IcmpHandle Create(void *, uint32_t *error) {
    std::unique_ptr<IcmpHandleRecord> handle;
    try {
        handle = std::make_unique<IcmpHandleRecord>();
    } catch (const std::bad_alloc &) {
        *error = IP_NO_RESOURCES;
        return nullptr;
    }
    handle->fd = OpenDatagram();
    if (handle->fd < 0) {
        const int datagramError = errno;
        handle->fd = OpenRaw();
        handle->kind = IcmpSocketKind::Raw;
        handle->identifier = NextRawIdentifier();
        if (handle->fd < 0) {
            const bool refused = errno == EPERM || errno == EACCES;
            handle->openError = refused && (datagramError == EACCES || datagramError == EPERM)
                                    ? kIcmpSocketsNotAllowed
                                    : static_cast<uint32_t>(errno);
        }
    }
    *error = 0;
    return handle.release(); // the caller's until Close
}

void Close(void *, IcmpHandle handle) { std::unique_ptr<IcmpHandleRecord> closed(handle); }

bool ApplyOptions(int fd, const IpOptions *options) {
    const int ttl = options != nullptr ? options->ttl : 128;
    const int tos = options != nullptr ? options->tos : 0;
    const int pmtu = options != nullptr && (options->flags & IP_FLAG_DF) != 0 ? IP_PMTUDISC_DO
                                                                              : IP_PMTUDISC_DONT;
    return ::setsockopt(fd, SOL_IP, IP_TTL, &ttl, sizeof ttl) == 0 &&
           ::setsockopt(fd, SOL_IP, IP_TOS, &tos, sizeof tos) == 0 &&
           ::setsockopt(fd, SOL_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu) == 0;
}

timespec Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

uint32_t MillisecondsBetween(const timespec &from, const timespec &to) {
    const int64_t nanoseconds =
        (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 + (to.tv_nsec - from.tv_nsec);
    return nanoseconds <= 0 ? 0 : static_cast<uint32_t>(nanoseconds / 1000000);
}

// One received message with what its control data carried.
struct Received {
    size_t length = 0;
    timespec stamp{};
    uint32_t source = 0; // the sender of a normal message
    int ttl = -1;        // from IP_TTL control data
    const sock_extended_err *report = nullptr; // error queue only
    uint32_t offender = 0;
};

bool ReceiveOne(IcmpHandle handle, bool errorQueue, Received &out, char *control, size_t controlSize) {
    sockaddr_in from{};
    iovec vector{handle->receive.data(), handle->receive.size()};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = controlSize;
    const ssize_t got = ::recvmsg(handle->fd, &message, MSG_DONTWAIT | (errorQueue ? MSG_ERRQUEUE : 0));
    if (got < 0) {
        return false;
    }
    out = Received{};
    out.length = static_cast<size_t>(got);
    out.stamp = Now();
    out.source = from.sin_addr.s_addr;
    for (cmsghdr *entry = CMSG_FIRSTHDR(&message); entry != nullptr; entry = CMSG_NXTHDR(&message, entry)) {
        if (entry->cmsg_level == SOL_SOCKET && entry->cmsg_type == SCM_TIMESTAMPNS &&
            entry->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            std::memcpy(&out.stamp, CMSG_DATA(entry), sizeof(timespec));
        } else if (entry->cmsg_level == SOL_IP && entry->cmsg_type == IP_TTL &&
                   entry->cmsg_len >= CMSG_LEN(sizeof(int))) {
            std::memcpy(&out.ttl, CMSG_DATA(entry), sizeof(int));
        } else if (entry->cmsg_level == SOL_IP && entry->cmsg_type == IP_RECVERR &&
                   entry->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err))) {
            out.report = reinterpret_cast<const sock_extended_err *>(CMSG_DATA(entry));
            const auto *offender = reinterpret_cast<const sockaddr_in *>(SO_EE_OFFENDER(out.report));
            if (entry->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in)) &&
                offender->sin_family == AF_INET) {
                out.offender = offender->sin_addr.s_addr;
            }
        }
    }
    return true;
}

// Reads one pending message; true with `answer` when it answers the request
// `sequence`.
bool TakeAnswer(IcmpHandle handle, bool errorQueue, uint16_t sequence, icmp::Answer &answer,
                timespec &stamp) {
    alignas(cmsghdr) char control[512];
    Received got;
    if (!ReceiveOne(handle, errorQueue, got, control, sizeof control)) {
        if (errorQueue) {
            // An error without a queued report: read it, so poll stops saying so.
            int pending = 0;
            socklen_t size = sizeof pending;
            ::getsockopt(handle->fd, SOL_SOCKET, SO_ERROR, &pending, &size);
        }
        return false;
    }
    const std::span<const uint8_t> bytes(handle->receive.data(), got.length);
    stamp = got.stamp;
    answer = icmp::Answer{};
    if (handle->kind == IcmpSocketKind::Raw) {
        return icmp::ReadRawDatagram(bytes, answer) && answer.identifier == handle->identifier &&
               answer.sequence == sequence;
    }
    if (!errorQueue) {
        answer.source = got.source;
        answer.ttl = static_cast<uint8_t>(got.ttl < 0 ? 0 : got.ttl);
        return icmp::ReadEchoReply(bytes, answer) && answer.sequence == sequence;
    }
    // The error queue returns our own request with the report beside it.
    if (got.report == nullptr || bytes.size() < icmp::kIcmpHeaderSize ||
        static_cast<uint16_t>(bytes[6] << 8 | bytes[7]) != sequence) {
        return false;
    }
    if (got.report->ee_origin == SO_EE_ORIGIN_ICMP) {
        answer.status = icmp::ReportStatus(got.report->ee_type, got.report->ee_code);
        answer.source = got.offender;
    } else {
        answer.status = icmp::SendErrorStatus(static_cast<int>(got.report->ee_errno));
    }
    answer.sequence = sequence;
    return true;
}

// Drops what earlier requests left behind. On a datagram socket a pending
// report would otherwise fail the next send once, with its error.
void DrainPending(IcmpHandle handle) {
    alignas(cmsghdr) char control[512];
    Received ignored;
    while (ReceiveOne(handle, true, ignored, control, sizeof control)) {
    }
    while (ReceiveOne(handle, false, ignored, control, sizeof control)) {
    }
}

void FillReply(void *replyArea, uint32_t replySize, const IcmpHandle handle, const icmp::Answer &answer,
               uint32_t roundTrip) {
    IcmpEchoReply header{};
    header.address = answer.source;
    header.status = answer.status;
    header.roundTripTime = roundTrip;
    const size_t room = replySize - kReplyHeaderSize;
    const size_t copied = std::min({answer.dataLength, room, size_t{0xFFFF}});
    header.dataSize = static_cast<uint16_t>(copied);
    header.dataOffset = static_cast<uint32_t>(kReplyHeaderSize);
    header.options.ttl = answer.ttl;
    auto *area = static_cast<uint8_t *>(replyArea);
    std::memcpy(area, &header, sizeof header);
    if (copied > 0) {
        std::memcpy(area + kReplyHeaderSize, handle->receive.data() + answer.dataOffset, copied);
    }
}

// Fills the header of a send that got no reply: its status and the time spent.
void FillFailure(void *replyArea, uint32_t status, uint32_t spent) {
    IcmpEchoReply header{};
    header.status = status;
    header.roundTripTime = spent;
    std::memcpy(replyArea, &header, sizeof header);
}

uint32_t SendEcho(void *, IcmpHandle handle, uint32_t destination, const void *data, uint16_t dataSize,
                  const IpOptions *options, void *replyArea, uint32_t replySize, uint32_t timeoutMs,
                  uint32_t *error) {
    if (replyArea == nullptr || replySize < kReplyHeaderSize) {
        *error = IP_BUF_TOO_SMALL;
        return 0;
    }
    const timespec started = Now();
    auto fail = [&](uint32_t status) {
        FillFailure(replyArea, status, MillisecondsBetween(started, Now()));
        *error = status;
        return 0u;
    };
    if (handle == nullptr) {
        return fail(IP_GENERAL_FAILURE);
    }
    if (handle->fd < 0) {
        return fail(handle->openError);
    }
    if (dataSize > kMaxEchoData) {
        return fail(EMSGSIZE);
    }
    if (options != nullptr && options->ttl == 0) {
        return fail(IP_BAD_OPTION); // the system accepts time-to-live 1 to 255
    }
    if (!ApplyOptions(handle->fd, options)) {
        return fail(IP_BAD_OPTION);
    }
    try {
        handle->receive.resize(kReceiveSize);
        icmp::BuildEchoRequest(handle->identifier, ++handle->sequence,
                               std::span(static_cast<const uint8_t *>(data), dataSize), handle->packet);
    } catch (const std::bad_alloc &) {
        return fail(IP_NO_RESOURCES);
    }
    const uint16_t sequence = handle->sequence;
    DrainPending(handle);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const timespec sent = Now();
    if (::sendto(handle->fd, handle->packet.data(), handle->packet.size(), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to) < 0) {
        return fail(icmp::SendErrorStatus(errno));
    }
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return fail(IP_REQ_TIMED_OUT);
        }
        pollfd entry{handle->fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) {
            return fail(icmp::SendErrorStatus(errno));
        }
        if (ready <= 0) {
            continue;
        }
        icmp::Answer answer;
        timespec stamp{};
        // Stale answers of earlier requests are read and dropped here.
        const bool errorQueue = (entry.revents & POLLERR) != 0;
        if (TakeAnswer(handle, errorQueue, sequence, answer, stamp)) {
            FillReply(replyArea, replySize, handle, answer, MillisecondsBetween(sent, stamp));
            *error = 0;
            return 1;
        }
    }
}

constexpr IcmpApi kSystemIcmp{nullptr, Create, SendEcho, Close};

} // namespace

const IcmpApi &SystemIcmp() { return kSystemIcmp; }

bool IcmpSocketsAllowed() {
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

IcmpSocketKind SocketKindOf(IcmpHandle handle) { return handle->kind; }

void SystemErrorText(uint32_t code, char *text, size_t size) {
    if (size == 0) {
        return;
    }
    if (code == kIcmpSocketsNotAllowed) {
        std::snprintf(text, size, "ICMP sockets are not allowed here (allow them with "
                                  "net.ipv4.ping_group_range or the cap_net_raw capability)");
        return;
    }
    char buffer[512];
    const char *message = ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    std::snprintf(text, size, "%s", message);
}

} // namespace pingwerk
