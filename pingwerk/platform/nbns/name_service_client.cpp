// name_service_client.cpp - node status over UDP, finding the local name
// server, and the name cache file.
#include "name_service_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "name_cache.h"
#include "address.h"
#include "zephrane/runtime_folder.h"

namespace pingwerk::nbns {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

uint16_t NewTransactionId()
{
    static thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<uint16_t>(generator());
}

// Waits for the reply of one attempt; true with the table.
bool AwaitReply(int fd, const sockaddr_in &peer, uint16_t id, int waitMs, NodeStatus &status)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    uint8_t datagram[1500];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size =
            ::recvfrom(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size < 0)
            continue;
        // Only the machine asked may answer.
        if (from.sin_addr.s_addr != peer.sin_addr.s_addr || from.sin_port != peer.sin_port)
            continue;
        if (ParseNodeStatusReply({datagram, static_cast<size_t>(size)}, id, status) == 0)
            return true;
    }
}

bool IsInterfaceAddress(uint32_t address)
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs *entry = list; entry && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            found = reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr == address;
    }
    ::freeifaddrs(list);
    return found;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes the cache through a temporary file and a rename, readable by its owner only.
void SaveCache(const NameCache &cache)
{
    const std::string path = NameCachePath();
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const std::string text = cache.Save();
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

int Request(void *, int mode, uint32_t remoteAddress, std::span<uint8_t, kNameReplySize> reply)
{
    NodeStatus status;
    if (mode == NAME_CLIENT_LOCAL_TABLE) {
        uint32_t local = 0;
        if (FindLocalNameServer(local) != 0)
            return kNameClientUnavailable;
        if (QueryNodeStatus(local, status) != 0)
            return kNameClientFailed;
        WriteNameTable(status.names, reply);
        return kNameClientOk;
    }
    if (mode == NAME_CLIENT_REMOTE_TABLE) {
        if (QueryNodeStatus(remoteAddress, status) != 0)
            return kNameClientFailed;
        NameCache cache;
        const int64_t now = Now();
        cache.Load(ReadFile(NameCachePath()), now);
        cache.Learn(status.names, remoteAddress, now);
        SaveCache(cache);
        WriteNameTable(status.names, reply);
        return kNameClientOk;
    }
    if (mode == NAME_CLIENT_REMOTE_CACHE) {
        NameCache cache;
        const int64_t now = Now();
        cache.Load(ReadFile(NameCachePath()), now);
        WriteNameCache(cache.Snapshot(now), reply);
        return kNameClientOk;
    }
    // Asked for something the client does not know: it answers with an
    // empty area and the page names the mode as unknown.
    return kNameClientOk;
}

uint32_t Parse(void *, const char *text)
{
    return ParseAddress(text);
}

} // namespace

int QueryNodeStatus(uint32_t address, NodeStatus &status, const QueryOptions &options)
{
    status = NodeStatus{};
    Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return -1;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(options.port);
    peer.sin_addr.s_addr = address;
    for (int attempt = 0; attempt < options.attempts; ++attempt) {
        const uint16_t id = NewTransactionId();
        uint8_t request[kNodeStatusRequestSize];
        EncodeNodeStatusRequest(id, request);
        if (::sendto(socket.get(), request, sizeof request, 0, reinterpret_cast<sockaddr *>(&peer), sizeof peer) < 0)
            return -1;
        if (AwaitReply(socket.get(), peer, id, options.waitMs, status))
            return 0;
    }
    return -1;
}

std::vector<uint32_t> UdpListeners(std::string_view text, uint16_t port)
{
    std::vector<uint32_t> addresses;
    // Each line after the heading: "  sl: AAAAAAAA:PPPP ..."
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos || line.size() < colon + 2 + 13)
            continue;
        const std::string_view local = line.substr(colon + 2, 13);
        if (local[8] != ':')
            continue;
        uint32_t address = 0;
        unsigned localPort = 0;
        auto a = std::from_chars(local.data(), local.data() + 8, address, 16);
        auto p = std::from_chars(local.data() + 9, local.data() + 13, localPort, 16);
        if (a.ec != std::errc() || a.ptr != local.data() + 8 || p.ec != std::errc() || p.ptr != local.data() + 13)
            continue;
        // The kernel prints the address's bytes as a native number; on this
        // machine that is the in-memory value again.
        if (localPort == port)
            addresses.push_back(address);
    }
    return addresses;
}

int FindLocalNameServer(uint32_t &address)
{
    address = 0;
    const std::vector<uint32_t> listeners = UdpListeners(ReadFile("/proc/net/udp"), kNbnsPort);
    bool anyAddress = false;
    for (uint32_t listener : listeners) {
        if (listener == 0) {
            anyAddress = true;
        } else if (IsInterfaceAddress(listener)) {
            address = listener;
            return 0;
        }
    }
    if (!anyAddress)
        return -1;
    address = htonl(INADDR_LOOPBACK);
    return 0;
}

std::string NameCachePath()
{
    if (const char *path = std::getenv("ZEPHRANE_NBT_CACHE"); path && *path)
        return path;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return zephrane::RuntimeDirectory() + "/nbt-names"; // root's own, never a user's
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.cache/zephrane/nbt-names";
}

NameClient SystemNameClient()
{
    return {nullptr, Request, Parse};
}

} // namespace pingwerk::nbns
