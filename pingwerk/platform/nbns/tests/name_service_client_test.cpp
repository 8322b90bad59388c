// name_service_client_test.cpp - the UDP exchange against a responder the
// test runs on the loopback (answers, silence, strangers, a lost request),
// and the reading of /proc/net/udp.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "name_service_client.h"
#include "nbns_frames.h"
#include "address.h"

namespace pingwerk::nbns {
namespace {

// A name server on 127.0.0.1 at a port of its own that answers each request
// as told; `fromStranger` answers from another socket instead.
class Responder {
public:
    Responder(int dropFirst, bool fromStranger) : dropFirst_(dropFirst), fromStranger_(fromStranger)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        stranger_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~Responder()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
        ::close(stranger_);
    }
    uint16_t port() const { return port_; }
    int requests() const { return requests_; }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            uint8_t request[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr *>(&from), &size);
            if (n < 12)
                continue;
            if (requests_++ < dropFirst_)
                continue;
            const uint16_t id = static_cast<uint16_t>(request[0] << 8 | request[1]);
            const auto reply = testing::NodeStatusReply(id, {{"DESK7", 0x00, 0x0400}, {"ORCHARD", 0x00, 0x8400}});
            ::sendto(fromStranger_ ? stranger_ : fd_, reply.data(), reply.size(), 0,
                     reinterpret_cast<sockaddr *>(&from), size);
        }
    }

    int fd_ = -1, stranger_ = -1;
    uint16_t port_ = 0;
    int dropFirst_;
    bool fromStranger_;
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(NameServiceClientTest, QueryOutcomes)
{
    struct Case {
        const char *what;
        int dropFirst;
        bool fromStranger;
        int result;
        size_t names;
        int requests;
    };
    const Case cases[] = {
        {"answered", 0, false, 0, 2, 1},
        {"first request lost", 1, false, 0, 2, 2},
        {"silent", 99, false, -1, 0, 2},
        {"answered by another port", 0, true, -1, 0, 2},
    };
    for (const Case &c : cases) {
        Responder responder(c.dropFirst, c.fromStranger);
        NodeStatus status;
        const int result = QueryNodeStatus(htonl(INADDR_LOOPBACK), status, {.attempts = 2, .waitMs = 300, .port = responder.port()});
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(status.names.size(), c.names) << c.what;
        EXPECT_EQ(responder.requests(), c.requests) << c.what;
    }
}

TEST(NameServiceClientTest, UdpListenersOfAPort)
{
    const char *text =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "11329: FF00420A:0089 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 1 2\n"
        "11329: 0100420A:0089 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 2 2\n"
        "11330: 0100420A:008A 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 3 2\n"
        "11329: 00000000:0089 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4 2\n"
        "12: 0100007F:00\n"
        "13: 0100007G:0089 00000000:0000\n";
    const std::vector<uint32_t> expected = {0xFF00420A, 0x0100420A, 0};
    EXPECT_EQ(UdpListeners(text, 137), expected);
    EXPECT_TRUE(UdpListeners("", 137).empty());
    // The in-memory value: 10.66.0.1 reads back as its dotted text.
    EXPECT_EQ(std::string(FormatAddress(0x0100420A).text), "10.66.0.1");
}

} // namespace
} // namespace pingwerk::nbns
