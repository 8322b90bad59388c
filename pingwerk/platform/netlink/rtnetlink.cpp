// rtnetlink.cpp - requests on a NETLINK_ROUTE socket and the readers of
// their replies. Every attribute is read within the bounds of its message.
#include "rtnetlink.h"

#include "address.h"

#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <functional>

namespace pingwerk::netlink {
namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A request under construction: the netlink header, a family header and
// attributes, in one buffer allocated once.
class Request {
public:
    Request(uint16_t type, uint16_t flags, const void *body, size_t bodySize)
    {
        auto *header = reinterpret_cast<nlmsghdr *>(buffer_);
        header->nlmsg_type = type;
        header->nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
        header->nlmsg_seq = ++sequence_;
        assert(NLMSG_LENGTH(bodySize) <= sizeof buffer_);
        header->nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(bodySize));
        std::memcpy(NLMSG_DATA(header), body, bodySize);
    }
    void AddAttribute(uint16_t type, const void *data, size_t size)
    {
        auto *header = reinterpret_cast<nlmsghdr *>(buffer_);
        assert(NLMSG_ALIGN(header->nlmsg_len) + RTA_SPACE(size) <= sizeof buffer_);
        auto *attribute = reinterpret_cast<rtattr *>(buffer_ + NLMSG_ALIGN(header->nlmsg_len));
        attribute->rta_type = type;
        attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(size));
        std::memcpy(RTA_DATA(attribute), data, size);
        header->nlmsg_len = static_cast<uint32_t>(NLMSG_ALIGN(header->nlmsg_len) + RTA_ALIGN(attribute->rta_len));
    }
    const nlmsghdr *header() const { return reinterpret_cast<const nlmsghdr *>(buffer_); }

private:
    // Requests of several threads carry numbers of their own.
    static inline std::atomic<uint32_t> sequence_{0};
    alignas(nlmsghdr) uint8_t buffer_[256] = {};
};

using MessageHandler = std::function<void(const nlmsghdr &)>;

// Sends the request and reads replies until the dump's end or the kernel's
// acknowledgement; every message of the request's type goes to the handler.
int Exchange(const Request &request, const MessageHandler &handler)
{
    Socket socket;
    if (socket.fd() < 0)
        return -errno;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    const nlmsghdr *header = request.header();
    if (::sendto(socket.fd(), header, header->nlmsg_len, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0)
        return -errno;
    alignas(nlmsghdr) static thread_local uint8_t buffer[32768];
    for (;;) {
        const ssize_t received = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        int remaining = static_cast<int>(received);
        for (auto *message = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(message, remaining);
             message = NLMSG_NEXT(message, remaining)) {
            if (message->nlmsg_seq != header->nlmsg_seq)
                continue;
            if (message->nlmsg_type == NLMSG_DONE)
                return 0;
            if (message->nlmsg_type == NLMSG_ERROR) {
                if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                    return -EPROTO;
                const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(message));
                return error->error; // 0 is the acknowledgement
            }
            handler(*message);
            if (!(message->nlmsg_flags & NLM_F_MULTI))
                return 0;
        }
    }
}

// Calls visit(type, data, size) for each attribute after a family header of
// bodySize bytes.
template <typename Visit>
void ForEachAttribute(const nlmsghdr &message, size_t bodySize, Visit visit)
{
    if (message.nlmsg_len < NLMSG_LENGTH(bodySize))
        return;
    int length = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(bodySize));
    auto *attribute = reinterpret_cast<const rtattr *>(
        reinterpret_cast<const uint8_t *>(NLMSG_DATA(&message)) + NLMSG_ALIGN(bodySize));
    for (; RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length))
        visit(attribute->rta_type, static_cast<const uint8_t *>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
}

uint32_t ReadU32(const uint8_t *data, size_t size)
{
    uint32_t value = 0;
    if (size >= 4)
        std::memcpy(&value, data, 4);
    return value;
}

int ChangeAddress(uint16_t type, uint16_t flags, int index, uint32_t address, int prefix)
{
    ifaddrmsg body{};
    body.ifa_family = AF_INET;
    body.ifa_prefixlen = static_cast<uint8_t>(prefix);
    body.ifa_index = static_cast<unsigned>(index);
    Request request(type, static_cast<uint16_t>(NLM_F_ACK | flags), &body, sizeof body);
    request.AddAttribute(IFA_LOCAL, &address, 4);
    request.AddAttribute(IFA_ADDRESS, &address, 4);
    return Exchange(request, [](const nlmsghdr &) {});
}

} // namespace

int ListLinks(std::vector<Link> &links)
{
    links.clear();
    ifinfomsg body{};
    body.ifi_family = AF_UNSPEC;
    Request request(RTM_GETLINK, NLM_F_DUMP, &body, sizeof body);
    return Exchange(request, [&links](const nlmsghdr &message) {
        if (message.nlmsg_type != RTM_NEWLINK || message.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
            return;
        const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(&message));
        Link link;
        link.index = info->ifi_index;
        link.flags = info->ifi_flags;
        ForEachAttribute(message, sizeof(ifinfomsg), [&link](unsigned type, const uint8_t *data, size_t size) {
            if (type == IFLA_IFNAME) {
                link.name.assign(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
            } else if (type == IFLA_ADDRESS && size == 6) {
                std::memcpy(link.hardwareAddress, data, 6);
                link.hasEthernetAddress = true;
            } else if (type == IFLA_LINKINFO) {
                // Nested: the kind is a string attribute inside.
                int length = static_cast<int>(size);
                for (auto *nested = reinterpret_cast<const rtattr *>(data); RTA_OK(nested, length);
                     nested = RTA_NEXT(nested, length)) {
                    if (nested->rta_type == IFLA_INFO_KIND) {
                        const char *kind = static_cast<const char *>(RTA_DATA(nested));
                        link.kind.assign(kind, strnlen(kind, RTA_PAYLOAD(nested)));
                    }
                }
            }
        });
        links.push_back(std::move(link));
    });
}

int ListAddresses(std::vector<Address> &addresses)
{
    addresses.clear();
    ifaddrmsg body{};
    body.ifa_family = AF_INET;
    Request request(RTM_GETADDR, NLM_F_DUMP, &body, sizeof body);
    return Exchange(request, [&addresses](const nlmsghdr &message) {
        if (message.nlmsg_type != RTM_NEWADDR || message.nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg)))
            return;
        const auto *info = static_cast<const ifaddrmsg *>(NLMSG_DATA(&message));
        if (info->ifa_family != AF_INET)
            return;
        Address entry;
        entry.index = static_cast<int>(info->ifa_index);
        entry.mask = MaskOfPrefix(info->ifa_prefixlen);
        uint32_t local = 0, peer = 0;
        ForEachAttribute(message, sizeof(ifaddrmsg), [&](unsigned type, const uint8_t *data, size_t size) {
            if (type == IFA_LOCAL)
                local = ReadU32(data, size);
            else if (type == IFA_ADDRESS)
                peer = ReadU32(data, size);
        });
        entry.address = local != 0 ? local : peer;
        addresses.push_back(entry);
    });
}

int SetInterfaceAddress(int index, uint32_t address, uint32_t mask)
{
    const int prefix = PrefixOfMask(mask);
    if (address != 0 && prefix < 0)
        return -EINVAL;
    std::vector<Address> present;
    if (int result = ListAddresses(present); result < 0)
        return result;
    bool kept = false;
    for (const Address &old : present) {
        if (old.index != index)
            continue;
        if (address != 0 && old.address == address && old.mask == mask) {
            kept = true;
            continue;
        }
        const int result = ChangeAddress(RTM_DELADDR, 0, index, old.address, PrefixOfMask(old.mask));
        // Removing a primary address may take its secondaries with it.
        if (result < 0 && result != -EADDRNOTAVAIL)
            return result;
    }
    if (address == 0 || kept)
        return 0;
    return ChangeAddress(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, index, address, prefix);
}

int DefaultGateway(int index, uint32_t &gateway)
{
    gateway = 0;
    rtmsg body{};
    body.rtm_family = AF_INET;
    Request request(RTM_GETROUTE, NLM_F_DUMP, &body, sizeof body);
    bool found = false;
    const int result = Exchange(request, [&](const nlmsghdr &message) {
        if (found || message.nlmsg_type != RTM_NEWROUTE || message.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
            return;
        const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(&message));
        if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST)
            return;
        uint32_t table = route->rtm_table, via = 0;
        int outgoing = 0;
        ForEachAttribute(message, sizeof(rtmsg), [&](unsigned type, const uint8_t *data, size_t size) {
            if (type == RTA_TABLE)
                table = ReadU32(data, size);
            else if (type == RTA_GATEWAY)
                via = ReadU32(data, size);
            else if (type == RTA_OIF)
                outgoing = static_cast<int>(ReadU32(data, size));
        });
        if (table == RT_TABLE_MAIN && outgoing == index && via != 0) {
            gateway = via;
            found = true;
        }
    });
    if (result < 0)
        return result;
    return found ? 0 : -ENOENT;
}

std::string DriverName(const std::string &interfaceName)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ifreq request{};
    std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char *>(&info);
    const bool ok = ::ioctl(fd, SIOCETHTOOL, &request) == 0;
    ::close(fd);
    return ok ? std::string(info.driver, strnlen(info.driver, sizeof info.driver)) : std::string();
}

} // namespace pingwerk::netlink
