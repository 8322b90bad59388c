// pktlink_live_test.cpp - live capture as root: a veth pair between two
// namespaces, the capture in one, traffic from the other. A bound adapter
// receives exactly the frames of a ping and of a UDP burst (compared byte
// for byte with an independent packet socket on the same interface), and
// the hardware and IP filter items pass only the frames they name.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "netns_fixture.h"
#include "pktlink.h"
#include "service_environment.h"
#include "sniffer/unique_fd.h"

namespace {

using pktlink::testing::VethPair;
using sniffer::UniqueFd;
using sniffer::testing::ArpFrame;
using sniffer::testing::Bytes;
using sniffer::testing::DeliveredFrame;
using sniffer::testing::FrameAddresses;
using sniffer::testing::FrameCollector;
using sniffer::testing::FrameNumber;
using sniffer::testing::Ip;
using sniffer::testing::Mac;
using sniffer::testing::NumberedFrame;
using sniffer::testing::ServiceEnvironment;

constexpr int kHandle = 1;
constexpr uint16_t kBurstPort = 9999;

// A packet socket on an interface of the calling thread's namespace.
UniqueFd PacketSocket(const std::string &interface) {
    UniqueFd sock(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(::if_nametoindex(interface.c_str()));
    if (!sock || address.sll_ifindex == 0 ||
        ::bind(sock.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        sock.reset();
    int size = 8 << 20;
    if (sock) ::setsockopt(sock.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    return sock;
}

std::vector<Bytes> Drain(int sock) {
    std::vector<Bytes> frames;
    Bytes buffer(65536);
    for (;;) {
        ssize_t n = ::recv(sock, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n <= 0) break;
        frames.emplace_back(buffer.begin(), buffer.begin() + n);
    }
    return frames;
}

bool IsIpv4(const Bytes &f, uint8_t protocol) {
    return f.size() >= 34 && f[12] == 0x08 && f[13] == 0x00 && f[23] == protocol;
}
bool IsBurst(const Bytes &f) {
    return IsIpv4(f, 17) && f.size() >= 42 && (f[36] << 8 | f[37]) == kBurstPort;
}

template <typename Keep>
std::vector<Bytes> Select(const std::vector<Bytes> &frames, Keep keep) {
    std::vector<Bytes> out;
    for (const Bytes &f : frames)
        if (keep(f)) out.push_back(f);
    return out;
}

std::vector<Bytes> BytesOf(const std::vector<DeliveredFrame> &frames) {
    std::vector<Bytes> out;
    for (const DeliveredFrame &f : frames) out.push_back(f.bytes);
    return out;
}

class PktlinkLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "live capture over veth needs root (CI runs as root)";
        pair_ = std::make_unique<VethPair>();
        ASSERT_TRUE(pair_->ok());
        ASSERT_TRUE(pair_->EnterB());
    }
    void TearDown() override {
        NmUnbindAdapter(kHandle);
        NmDisconnectDriver(kHandle);
        pair_.reset();
    }
    void ConnectAndBind() {
        ASSERT_EQ(NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, FrameCollector::Callback, &collector_), 1)
            << NmErrorText(NmGetLastError());
        ASSERT_EQ(NmBindAdapter(kHandle, pair_->ifB.c_str()), 1) << NmErrorText(NmGetLastError());
    }
    // Waits (bounded) until `count` delivered frames satisfy keep.
    template <typename Keep>
    std::vector<Bytes> WaitForFrames(size_t count, Keep keep) {
        std::vector<Bytes> got;
        for (int i = 0; i < 1000; ++i) {
            got = Select(BytesOf(collector_.frames()), keep);
            if (got.size() >= count) break;
            usleep(10000);
        }
        return got;
    }

    ServiceEnvironment env_;
    FrameCollector collector_;
    std::unique_ptr<VethPair> pair_;
};

TEST_F(PktlinkLiveTest, TheAdapterListNamesTheInterface) {
    ASSERT_EQ(NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, nullptr, nullptr), 1);
    char name[PKTLINK_NAME_SIZE];
    char description[PKTLINK_NAME_SIZE];
    std::set<std::string> listed;
    for (int mode = ADAPTER_FIRST; NmGetAdapter(kHandle, mode, name, description) == 1; mode = ADAPTER_NEXT)
        listed.insert(std::string(name) + " - " + description);
    EXPECT_EQ(listed.count(pair_->ifB + " - Ethernet (veth) 02:5A:00:00:00:02"), 1u);
    EXPECT_EQ(listed.count("lo - Loopback"), 1u);
}

TEST_F(PktlinkLiveTest, ABoundAdapterReceivesTheExactFramesOfAPing) {
    UniqueFd reference = PacketSocket(pair_->ifB);
    ASSERT_TRUE(reference.valid());
    ConnectAndBind();
    ASSERT_TRUE(VethPair::Shell("ip netns exec " + pair_->nsA + " ping -c 3 -i 0.2 -W 2 10.200.0.2"));
    const auto icmp = [](const Bytes &f) { return IsIpv4(f, 1); };
    const std::vector<Bytes> got = WaitForFrames(6, icmp);
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < got.size(); ++i) {
        const Bytes &f = got[i];
        const bool request = i % 2 == 0;
        const Mac &src = request ? pair_->macA : pair_->macB;
        const Ip &srcIp = request ? pair_->ipA : pair_->ipB;
        EXPECT_TRUE(std::equal(src.begin(), src.end(), f.begin() + 6)) << i;
        EXPECT_TRUE(std::equal(srcIp.begin(), srcIp.end(), f.begin() + 26)) << i;
        EXPECT_EQ(f[34], request ? 8 : 0) << "echo request, then its reply";
        EXPECT_EQ((f[40] << 8 | f[41]), static_cast<int>(i / 2 + 1)) << "ICMP sequence";
        if (!request) {
            EXPECT_TRUE(std::equal(f.begin() + 42, f.end(), got[i - 1].begin() + 42)) << "same payload";
        }
    }
    EXPECT_EQ(Select(Drain(reference.get()), icmp), got) << "the frames the kernel saw, byte for byte";
    const auto frames = collector_.frames();
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].sequence, i + 1);
}

TEST_F(PktlinkLiveTest, ABoundAdapterReceivesEveryFrameOfAUdpBurst) {
    constexpr int kBurst = 500;
    UniqueFd reference = PacketSocket(pair_->ifB);
    ASSERT_TRUE(reference.valid());
    ConnectAndBind();
    pair_->InA([&] {
        UniqueFd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kBurstPort);
        std::memcpy(&to.sin_addr, pair_->ipB.data(), 4);
        for (int i = 0; i < kBurst; ++i) {
            char payload[32];
            const int n = std::snprintf(payload, sizeof payload, "burst %04d", i);
            ASSERT_EQ(::sendto(sock.get(), payload, n, 0, reinterpret_cast<sockaddr *>(&to), sizeof to), n);
        }
    });
    const std::vector<Bytes> got = WaitForFrames(kBurst, IsBurst);
    ASSERT_EQ(got.size(), static_cast<size_t>(kBurst));
    for (int i = 0; i < kBurst; ++i) {
        char payload[32];
        const int n = std::snprintf(payload, sizeof payload, "burst %04d", i);
        ASSERT_GE(got[i].size(), 42u + n);
        EXPECT_EQ(std::memcmp(got[i].data() + 42, payload, n), 0) << "datagram " << i << " in order";
    }
    EXPECT_EQ(Select(Drain(reference.get()), IsBurst), got) << "the frames the kernel saw, byte for byte";
    PktStatistics s{};
    ASSERT_EQ(NmGetStatistics(kHandle, &s), 1);
    EXPECT_EQ(s.dropped, 0u);
    EXPECT_EQ(s.kernelDropped, 0u);
}

TEST_F(PktlinkLiveTest, TheFilterItemsPassOnlyTheFramesTheyName) {
    const Mac m1{2, 7, 0, 0, 0, 1}, m2{2, 7, 0, 0, 0, 2}, m3{2, 7, 0, 0, 0, 3}, m4{2, 7, 0, 0, 0, 4};
    const Ip ip1{10, 7, 0, 1}, ip2{10, 7, 0, 2}, ip3{10, 7, 0, 3}, ip4{10, 7, 0, 4};
    auto udp = [](uint32_t n, Mac src, Mac dst, Ip srcIp, Ip dstIp) {
        FrameAddresses a;
        a.source = src;
        a.destination = dst;
        a.sourceIp = srcIp;
        a.destinationIp = dstIp;
        return NumberedFrame(n, a);
    };
    // Frame 5 is an ARP request from m1, which has no IP header.
    const std::vector<Bytes> traffic = {udp(1, m1, m2, ip1, ip2), udp(2, m3, m4, ip3, ip4),
                                        udp(3, m2, m3, ip4, ip1), udp(4, m4, m4, ip3, ip3),
                                        ArpFrame(m1, ip1, Ip{10, 7, 9, 9}), udp(6, m3, m1, ip2, ip3)};
    struct Item {
        int kind;
        std::vector<uint8_t> value;
    };
    const struct {
        const char *what;
        std::vector<Item> items;
        bool afterBind;
        std::vector<uint32_t> numbers; // 0 stands for the ARP frame
    } cases[] = {
        {"no item passes all", {}, false, {1, 2, 3, 4, 0, 6}},
        {"mac A", {{FILTER_MAC_A, {m1.begin(), m1.end()}}}, false, {1, 0, 6}},
        {"ip A", {{FILTER_IP_A, {ip3.begin(), ip3.end()}}}, false, {2, 4, 6}},
        {"mac B or ip B", {{FILTER_MAC_B, {m2.begin(), m2.end()}}, {FILTER_IP_B, {ip4.begin(), ip4.end()}}}, false,
         {1, 2, 3}},
        {"mac A set while bound", {{FILTER_MAC_A, {m4.begin(), m4.end()}}}, true, {2, 4}},
    };
    for (const auto &c : cases) {
        FrameCollector collector;
        ASSERT_EQ(NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, FrameCollector::Callback, &collector), 1);
        auto setItems = [&] {
            for (const Item &item : c.items) ASSERT_EQ(NmSetFilter(kHandle, item.kind, item.value.data()), 1);
        };
        if (!c.afterBind) setItems();
        ASSERT_EQ(NmBindAdapter(kHandle, pair_->ifB.c_str()), 1) << NmErrorText(NmGetLastError());
        if (c.afterBind) setItems();
        // A last frame that carries every address the items name, so it
        // passes whatever they are: once it is in, so is all before it.
        Mac sentinelSrc = m3, sentinelDst = m3;
        Ip sentinelSrcIp = ip1, sentinelDstIp = ip1;
        for (const Item &item : c.items) {
            if (item.kind == FILTER_MAC_A || item.kind == FILTER_MAC_B)
                std::memcpy((item.kind == FILTER_MAC_A ? sentinelSrc : sentinelDst).data(), item.value.data(), 6);
            else
                std::memcpy((item.kind == FILTER_IP_A ? sentinelSrcIp : sentinelDstIp).data(), item.value.data(), 4);
        }
        const Bytes sentinel = udp(100, sentinelSrc, sentinelDst, sentinelSrcIp, sentinelDstIp);
        pair_->InA([&] {
            UniqueFd sock = PacketSocket(pair_->ifA);
            ASSERT_TRUE(sock.valid());
            for (const Bytes &f : traffic) ASSERT_EQ(::send(sock.get(), f.data(), f.size(), 0), static_cast<ssize_t>(f.size()));
            ASSERT_EQ(::send(sock.get(), sentinel.data(), sentinel.size(), 0), static_cast<ssize_t>(sentinel.size()));
        });
        std::vector<uint32_t> numbers;
        for (int i = 0; i < 1000; ++i) {
            numbers.clear();
            for (const auto &f : collector.frames()) numbers.push_back(FrameNumber(f.bytes).value_or(0));
            if (!numbers.empty() && numbers.back() == 100) break;
            usleep(10000);
        }
        ASSERT_FALSE(numbers.empty()) << c.what;
        ASSERT_EQ(numbers.back(), 100u) << c.what << ": the last frame did not arrive";
        numbers.pop_back();
        EXPECT_EQ(numbers, c.numbers) << c.what;
        NmUnbindAdapter(kHandle);
        NmDisconnectDriver(kHandle);
        ASSERT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
    }
}

} // namespace
