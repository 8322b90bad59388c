// lan_lab.cpp - hand-sent frames, the RPC-over-TCP client and tshark's
// fields for the LAN capture test. Work inside a namespace runs on a thread
// of its own that joins the namespace (setns changes only the calling
// thread), so the test process itself stays where it is.
#include "lan_lab.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "capture_lab.h"

namespace lan {

namespace {

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

// Runs work on a thread inside the named network namespace and returns its
// answer (what failed, empty on success).
std::string InNamespace(const std::string &netns, const std::function<std::string()> &work) {
    std::string answer;
    std::thread worker([&] {
        Descriptor ns(open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC));
        if (ns.fd < 0 || setns(ns.fd, CLONE_NEWNET) != 0) {
            answer = "cannot enter namespace " + netns;
            return;
        }
        answer = work();
    });
    worker.join();
    return answer;
}

bool SendAll(int fd, const Bytes &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads one whole record (mark and body) of a reply.
bool ReadRecord(int fd) {
    uint8_t mark[4];
    if (recv(fd, mark, 4, MSG_WAITALL) != 4) return false;
    uint32_t length = (uint32_t{mark[0]} << 24 | uint32_t{mark[1]} << 16 | uint32_t{mark[2]} << 8 | mark[3]) &
                      0x7FFFFFFFu;
    std::vector<uint8_t> body(length);
    return length == 0 || recv(fd, body.data(), length, MSG_WAITALL) == static_cast<ssize_t>(length);
}

Bytes PmapCall(uint32_t xid, uint32_t procedure, const Bytes &arguments) {
    Writer call;
    call.u32(xid).u32(0).u32(2).u32(100000).u32(2).u32(procedure).u32(0).u32(0).u32(0).u32(0).raw(arguments);
    return Writer().u32(0x80000000u | static_cast<uint32_t>(call.bytes.size())).raw(call.bytes).bytes;
}

} // namespace

bool SendFrames(const std::string &netns, const std::string &link, const std::vector<Bytes> &frames) {
    std::string failed = InNamespace(netns, [&]() -> std::string {
        Descriptor fd(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
        if (fd.fd < 0) return "no packet socket";
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_ifindex = static_cast<int>(if_nametoindex(link.c_str()));
        to.sll_halen = 6;
        for (const Bytes &frame : frames)
            if (sendto(fd.fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) !=
                static_cast<ssize_t>(frame.size()))
                return "send failed";
        return "";
    });
    return failed.empty();
}

std::string RpcOverTcp(const std::string &netns, const std::string &server) {
    return InNamespace(netns, [&]() -> std::string {
        Descriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(111);
        inet_pton(AF_INET, server.c_str(), &to.sin_addr);
        if (fd.fd < 0 || connect(fd.fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) return "cannot connect";
        int on = 1;
        setsockopt(fd.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Bytes two = PmapCall(0x7A000001, 0, {});
        Bytes second = PmapCall(0x7A000002, 0, {});
        two.insert(two.end(), second.begin(), second.end());
        if (!SendAll(fd.fd, two) || !ReadRecord(fd.fd) || !ReadRecord(fd.fd)) return "two NULL calls failed";
        Bytes getport = PmapCall(0x7A000003, 3, Writer().u32(100000).u32(2).u32(6).u32(0).bytes);
        Bytes head(getport.begin(), getport.begin() + 48);
        Bytes tail(getport.begin() + 48, getport.end());
        if (!SendAll(fd.fd, head)) return "first part of GETPORT failed";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!SendAll(fd.fd, tail) || !ReadRecord(fd.fd)) return "split GETPORT failed";
        return "";
    });
}

} // namespace lan
