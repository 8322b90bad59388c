// control_channel_test.cpp - requests and replies on the service's socket:
// a message with its payload and descriptor arrives whole, and a packet that
// is not a well-formed message is refused without leaking descriptors.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "service_environment.h"
#include "sniffer/control_channel.h"

namespace sniffer {
namespace {

struct Pair {
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        a.reset(fds[0]);
        b.reset(fds[1]);
    }
    UniqueFd a, b;
};

int OpenDescriptors() { return testing::DirectoryEntries("/proc/self/fd"); }

// Sends raw bytes with n descriptors attached.
void SendRaw(int socket, const void *bytes, size_t size, const int *fds, int n) {
    iovec part{const_cast<void *>(bytes), size};
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    if (n > 0) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(n * sizeof(int));
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(n * sizeof(int));
        std::memcpy(CMSG_DATA(c), fds, n * sizeof(int));
    }
    ASSERT_EQ(::sendmsg(socket, &msg, 0), static_cast<ssize_t>(size));
}

TEST(SnifferChannelTest, AMessageArrivesWithItsPayloadAndDescriptor) {
    Pair p;
    UniqueFd event(::eventfd(0, EFD_CLOEXEC));
    const BindRequest request{7, "replay0", 0, {}};
    ASSERT_EQ(SendMessage(p.a.get(), IOCTL_PKT_BIND, 0x80000001u, 0,
                          {reinterpret_cast<const uint8_t *>(&request), sizeof request}, event.get()),
              0);
    Message got;
    ASSERT_EQ(ReceiveMessage(p.b.get(), got), 0);
    EXPECT_EQ(got.header.code, IOCTL_PKT_BIND);
    EXPECT_EQ(got.header.sequence, 0x80000001u);
    EXPECT_EQ(got.header.status, 0u);
    ASSERT_EQ(got.header.length, sizeof(BindRequest));
    BindRequest back;
    std::memcpy(&back, got.body().data(), sizeof back);
    EXPECT_STREQ(back.adapterName, "replay0");
    EXPECT_EQ(back.event, 7u);
    // The received descriptor is the same event.
    ASSERT_TRUE(got.attached.valid());
    const uint64_t one = 1;
    ASSERT_EQ(::write(got.attached.get(), &one, sizeof one), 8);
    uint64_t count = 0;
    ASSERT_EQ(::read(event.get(), &count, sizeof count), 8);
    EXPECT_EQ(count, 1u);
}

TEST(SnifferChannelTest, AReplyWithAStatusAndNoPayload) {
    Pair p;
    ASSERT_EQ(SendMessage(p.b.get(), IOCTL_PKT_UNBIND, 7, ENOTCONN, {}), 0);
    Message got;
    ASSERT_EQ(ReceiveMessage(p.a.get(), got), 0);
    EXPECT_EQ(got.header.status, static_cast<uint32_t>(ENOTCONN));
    EXPECT_EQ(got.header.length, 0u);
    EXPECT_FALSE(got.attached.valid());
}

TEST(SnifferChannelTest, TheEndOfTheConnectionIsReported) {
    Pair p;
    p.a.reset();
    Message got;
    EXPECT_EQ(ReceiveMessage(p.b.get(), got), ECONNRESET);
}

TEST(SnifferChannelTest, MalformedPacketsAreRefusedAndTheirDescriptorsClosed) {
    const MessageHeader shortBody{IOCTL_PKT_BIND, 0, 52, 9}; // says 52, carries none
    struct Big {
        MessageHeader header{IOCTL_PKT_BIND, 0, 100, 9};
        uint8_t payload[100] = {};
    } tooLong;
    const uint8_t runt[5] = {1, 2, 3, 4, 5};
    const MessageHeader fine{IOCTL_PKT_START, 0, 0, 9};
    struct Case {
        const char *what;
        const void *bytes;
        size_t size;
        int descriptors;
        uint32_t code; // what the refusal can answer: the header's code and sequence
        uint32_t sequence;
    };
    const Case cases[] = {
        {"shorter than a header", runt, sizeof runt, 1, 0, 0},
        {"length disagrees with the packet", &shortBody, sizeof shortBody, 1, IOCTL_PKT_BIND, 9},
        {"payload larger than any message", &tooLong, sizeof tooLong, 1, IOCTL_PKT_BIND, 9},
        {"two descriptors", &fine, sizeof fine, 2, IOCTL_PKT_START, 9},
    };
    for (const Case &c : cases) {
        Pair p;
        UniqueFd e1(::eventfd(0, EFD_CLOEXEC)), e2(::eventfd(0, EFD_CLOEXEC));
        const int fds[2] = {e1.get(), e2.get()};
        const int before = OpenDescriptors();
        SendRaw(p.a.get(), c.bytes, c.size, fds, c.descriptors);
        Message got;
        EXPECT_EQ(ReceiveMessage(p.b.get(), got), EPROTO) << c.what;
        EXPECT_FALSE(got.attached.valid()) << c.what;
        EXPECT_EQ(got.header.code, c.code) << c.what;
        EXPECT_EQ(got.header.sequence, c.sequence) << c.what;
        EXPECT_EQ(OpenDescriptors(), before) << c.what << ": a received descriptor was left open";
    }
}

TEST(SnifferChannelTest, APayloadLargerThanAnyMessageIsNotSent) {
    Pair p;
    uint8_t big[kMaxPayload + 1] = {};
    EXPECT_EQ(SendMessage(p.a.get(), IOCTL_PKT_BIND, 1, 0, big), EMSGSIZE);
}

} // namespace
} // namespace sniffer
