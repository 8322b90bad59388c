// icmp_live_test.cpp - the system's ICMP echo layer in the namespaces
// A - R - B, on both socket kinds: replies, router reports, fragments, the
// don't-fragment flag, and a thread that may open neither kind.
#include <arpa/inet.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "lab_network.h"
#include "icmp.h"

namespace pingwerk {
namespace {

using testing::LabNetwork;

uint32_t Address(const char *text) { return ::inet_addr(text); }

struct Outcome {
    uint32_t replies = 0;
    uint32_t error = 0;
    IcmpEchoReply reply{};
    std::vector<uint8_t> data;
};

Outcome Echo(IcmpHandle handle, const char *destination, size_t size, uint8_t ttl, uint8_t flags = 0,
             uint32_t timeout = 2000) {
    const std::vector<uint8_t> request(size, 0x50);
    std::vector<uint8_t> area(size + kReplyHeaderSize);
    const IpOptions options{ttl, 0, flags, 0, 0};
    Outcome out;
    out.replies = SystemIcmp().sendEcho(nullptr, handle, Address(destination), request.data(),
                                        static_cast<uint16_t>(size), &options, area.data(),
                                        static_cast<uint32_t>(area.size()), timeout, &out.error);
    std::memcpy(&out.reply, area.data(), sizeof out.reply);
    out.data.assign(area.begin() + kReplyHeaderSize, area.begin() + kReplyHeaderSize + out.reply.dataSize);
    return out;
}

class IcmpLive : public ::testing::TestWithParam<IcmpSocketKind> {
  protected:
    void SetUp() override {
        const std::string reason = LabNetwork::UnavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        lab = std::make_unique<LabNetwork>();
        ASSERT_TRUE(lab->ok());
        ASSERT_TRUE(lab->AllowDatagramSockets(GetParam() == IcmpSocketKind::Datagram));
        ASSERT_TRUE(lab->EnterA());
        uint32_t error = 0;
        handle = SystemIcmp().create(nullptr, &error);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        if (handle != nullptr) {
            SystemIcmp().close(nullptr, handle);
        }
        if (lab) {
            lab->LeaveA();
        }
    }
    std::unique_ptr<LabNetwork> lab;
    IcmpHandle handle = nullptr;
};

TEST_P(IcmpLive, UsesTheSocketKindTheSystemAllows) { EXPECT_EQ(SocketKindOf(handle), GetParam()); }

TEST_P(IcmpLive, EchoFromBComesBackWithItsData) {
    for (int i = 0; i < 3; ++i) { // each reply matched to its own request
        const Outcome out = Echo(handle, LabNetwork::kHostB, 32, 64);
        ASSERT_EQ(out.replies, 1u) << "error " << out.error;
        EXPECT_EQ(out.reply.status, IP_SUCCESS);
        EXPECT_EQ(out.reply.address, Address(LabNetwork::kHostB));
        EXPECT_EQ(out.data, std::vector<uint8_t>(32, 0x50));
        EXPECT_LT(out.reply.roundTripTime, 100u);
        EXPECT_EQ(out.reply.options.ttl, 63); // one router on the way back
    }
}

TEST_P(IcmpLive, TtlOneExpiresAtTheRouter) {
    const Outcome out = Echo(handle, LabNetwork::kHostB, 32, 1);
    ASSERT_EQ(out.replies, 1u) << "error " << out.error;
    EXPECT_EQ(out.reply.status, IP_TTL_EXPIRED_TRANSIT);
    EXPECT_EQ(out.reply.address, Address(LabNetwork::kRouterA));
    // The next request is not confused by the report before it.
    const Outcome next = Echo(handle, LabNetwork::kHostB, 32, 64);
    ASSERT_EQ(next.replies, 1u);
    EXPECT_EQ(next.reply.status, IP_SUCCESS);
}

TEST_P(IcmpLive, TheRouterReportsAnUnroutedNetwork) {
    const Outcome out = Echo(handle, LabNetwork::kUnrouted, 32, 64);
    ASSERT_EQ(out.replies, 1u) << "error " << out.error;
    EXPECT_EQ(out.reply.status, IP_DEST_NET_UNREACHABLE);
    EXPECT_EQ(out.reply.address, Address(LabNetwork::kRouterA));
}

TEST_P(IcmpLive, LargeRequestsAreFragmentedUnlessDontFragmentIsSet) {
    const Outcome whole = Echo(handle, LabNetwork::kHostB, 3000, 64);
    ASSERT_EQ(whole.replies, 1u) << "error " << whole.error;
    EXPECT_EQ(whole.data, std::vector<uint8_t>(3000, 0x50));
    const Outcome refused = Echo(handle, LabNetwork::kHostB, 3000, 64, IP_FLAG_DF);
    EXPECT_EQ(refused.replies, 0u);
    EXPECT_EQ(refused.error, IP_PACKET_TOO_BIG);
}

TEST_P(IcmpLive, ReplyAreaTooSmallForTheDataKeepsWhatFits) {
    const std::vector<uint8_t> request(100, 0x50);
    std::vector<uint8_t> area(kReplyHeaderSize + 10);
    const IpOptions options{64, 0, 0, 0, 0};
    uint32_t error = 0;
    ASSERT_EQ(SystemIcmp().sendEcho(nullptr, handle, Address(LabNetwork::kHostB), request.data(), 100, &options,
                                    area.data(), static_cast<uint32_t>(area.size()), 2000, &error),
              1u);
    IcmpEchoReply reply{};
    std::memcpy(&reply, area.data(), sizeof reply);
    EXPECT_EQ(reply.dataSize, 10u);
}

TEST_P(IcmpLive, TtlZeroIsABadOption) {
    const Outcome out = Echo(handle, LabNetwork::kHostB, 32, 0);
    EXPECT_EQ(out.replies, 0u);
    EXPECT_EQ(out.error, IP_BAD_OPTION);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IcmpLive, ::testing::Values(IcmpSocketKind::Datagram, IcmpSocketKind::Raw),
                         [](const ::testing::TestParamInfo<IcmpSocketKind> &kind) {
                             return kind.param == IcmpSocketKind::Datagram ? std::string("Datagram")
                                                                           : std::string("Raw");
                         });

// Drops CAP_NET_RAW from the calling thread's effective set.
bool DropRawCapability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST(IcmpLiveRefused, WithoutEitherSocketKindEverySendSaysSo) {
    const std::string reason = LabNetwork::UnavailableReason();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    LabNetwork lab;
    ASSERT_TRUE(lab.ok());
    Outcome out;
    bool ran = false;
    std::thread([&] {
        // Capabilities and namespaces belong to this thread alone.
        if (!lab.EnterA() || !DropRawCapability()) {
            return;
        }
        uint32_t error = 0;
        IcmpHandle handle = SystemIcmp().create(nullptr, &error);
        if (handle != nullptr) {
            out = Echo(handle, LabNetwork::kHostB, 32, 64);
            SystemIcmp().close(nullptr, handle);
            ran = true;
        }
        lab.LeaveA();
    }).join();
    ASSERT_TRUE(ran);
    EXPECT_EQ(out.replies, 0u);
    EXPECT_EQ(out.error, kIcmpSocketsNotAllowed);
}

} // namespace
} // namespace pingwerk
