// pktlink_live_test.cpp - live capture as root: a veth pair between two
// namespaces, the capture in one, traffic from the other. A bound adapter
// receives exactly the frames of a ping and of a UDP burst (compared byte
// for byte with an independent packet socket on the same interface), the
// hardware and IP filter items pass only the frames they name, tagged
// frames arrive as tcpdump records them, and pktcat lists an interface name
// without its terminal controls.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "netns_fixture.h"
#include "pktlink.h"
#include "service_environment.h"
#include "zephrane/unique_fd.h"

namespace {

using pktlink::testing::VethPair;
using zephrane::UniqueFd;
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

// tcpdump writing every frame of an interface of a namespace to a pcap
// file, as an independent record of what was on the wire.
class TcpdumpRecording {
public:
    // Each recording has files of its own: a log left by an earlier one
    // would say "listening" before this one does.
    TcpdumpRecording(const std::string &ns, const std::string &interface, const std::string &directory)
        : file_(directory + "/tcpdump" + std::to_string(++recordings_) + ".pcap"),
          log_(directory + "/tcpdump" + std::to_string(recordings_) + ".log") {
        const std::string command = "exec ip netns exec " + ns + " tcpdump -i " + interface +
                                    " --immediate-mode -U -n -Z root -s 0 -w " + file_ + " 2>" + log_;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
    }
    ~TcpdumpRecording() { Stop(); }
    // True once tcpdump says it listens (bounded wait).
    bool WaitUntilListening() {
        for (int i = 0; i < 1000 && pid_ > 0; ++i) {
            if (Log().find("listening on") != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }
    // The frames written so far.
    std::vector<Bytes> Frames() const { return ReadPcap(file_, false); }
    // Ends tcpdump and returns the frames it wrote.
    std::vector<Bytes> Stop() {
        if (pid_ <= 0) return {};
        ::kill(pid_, SIGINT);
        int status = 0;
        for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return ReadPcap(file_, true);
    }
    std::string Log() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // The frames of a little-endian pcap file, whole; a file not yet
    // written fails the test only when `complete`.
    static std::vector<Bytes> ReadPcap(const std::string &path, bool complete) {
        std::ifstream in(path, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto le32 = [&file](size_t at) {
            return static_cast<uint32_t>(file[at]) | file[at + 1] << 8 | file[at + 2] << 16 |
                   static_cast<uint32_t>(file[at + 3]) << 24;
        };
        std::vector<Bytes> frames;
        if (file.size() < 24 || (le32(0) != 0xA1B2C3D4 && le32(0) != 0xA1B23C4D)) {
            if (complete) ADD_FAILURE() << path << " is not a pcap file tcpdump wrote";
            return frames;
        }
        for (size_t at = 24; at + 16 <= file.size();) {
            const uint32_t stored = le32(at + 8);
            if (at + 16 + stored > file.size()) break;
            frames.emplace_back(file.begin() + static_cast<long>(at + 16),
                                file.begin() + static_cast<long>(at + 16 + stored));
            at += 16 + stored;
        }
        return frames;
    }

    static inline int recordings_ = 0;
    std::string file_, log_;
    pid_t pid_ = -1;
};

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

// An interface name may hold any byte but '/', ':' and blanks: pktcat's
// list shows its controls escaped.
TEST_F(PktlinkLiveTest, PktcatListsAnInterfaceNameWithItsControlsEscaped) {
    const std::string name = "zq\x1b[2J" + std::to_string(::getpid() % 10000);
    ASSERT_TRUE(VethPair::Shell("ip -n " + pair_->nsB + " link add '" + name + "' type veth peer name zqp" +
                                std::to_string(::getpid() % 100000)));
    // The test thread is in namespace B, and so is the program it starts.
    FILE *pipe = ::popen(PKTCAT_PATH " --list 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    EXPECT_NE(output.find("zq\\x1B[2J" + std::to_string(::getpid() % 10000) + " - Ethernet (veth) "),
              std::string::npos)
        << output;
}

// Tagged frames arrive as they were on the wire, byte for byte as tcpdump
// records them on the same interface (cut at 1514 bytes): the kernel takes
// the outer tag out, the service puts it back. A hardware address item
// passes tagged frames; an IP item does not (their ethertype is the tag's),
// and the kernel's program refuses them already, as the service would.
TEST_F(PktlinkLiveTest, TaggedFramesArriveAsTcpdumpRecordsThem) {
    if (!VethPair::Shell("command -v tcpdump")) GTEST_SKIP() << "tcpdump is not installed";
    auto tagged = [&](std::vector<std::pair<uint16_t, uint16_t>> tags, Bytes frame) {
        for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
            const uint8_t tag[4] = {static_cast<uint8_t>(it->first >> 8), static_cast<uint8_t>(it->first),
                                    static_cast<uint8_t>(it->second >> 8), static_cast<uint8_t>(it->second)};
            frame.insert(frame.begin() + 12, tag, tag + 4);
        }
        return frame;
    };
    FrameAddresses a;
    a.source = pair_->macA;
    a.destination = pair_->macB;
    a.sourceIp = pair_->ipA;
    a.destinationIp = pair_->ipB;
    auto experimental = [&](size_t length) { // ethertype 88B5, bytes counting up
        Bytes f(length - 4);
        std::memcpy(f.data(), pair_->macB.data(), 6);
        std::memcpy(f.data() + 6, pair_->macA.data(), 6);
        f[12] = 0x88;
        f[13] = 0xB5;
        for (size_t i = 14; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i);
        return f;
    };
    // Each tagged frame's length counts its tags.
    const std::vector<Bytes> traffic = {
        tagged({{0x8100, 5}}, experimental(90)),
        tagged({{0x88A8, 100}, {0x8100, 5}}, experimental(94)),
        tagged({{0x8100, 3}, {0x8100, 7}}, experimental(94)),
        tagged({{0x8100, 0x2000}}, experimental(1518)), // priority 1, VLAN 0, cut at 1514
        tagged({{0x8100, 5}}, NumberedFrame(5, a)),      // IPv4 inside the tag
        NumberedFrame(6, a),                             // the same without it
        NumberedFrame(100, a),                           // the last frame
    };
    ASSERT_EQ(traffic[0].size(), 90u);
    ASSERT_EQ(traffic[3].size(), 1518u);
    const struct {
        const char *what;
        int kind; // 0: no item
        std::vector<uint8_t> value;
        std::vector<size_t> delivered; // indexes into traffic
    } cases[] = {
        {"no item", 0, {}, {0, 1, 2, 3, 4, 5, 6}},
        {"the sender's hardware address", FILTER_MAC_A, {pair_->macA.begin(), pair_->macA.end()}, {0, 1, 2, 3, 4, 5, 6}},
        {"the receiver's IP address", FILTER_IP_A, {pair_->ipB.begin(), pair_->ipB.end()}, {5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TcpdumpRecording tcpdump(pair_->nsB, pair_->ifB, env_.directory());
        ASSERT_TRUE(tcpdump.WaitUntilListening()) << tcpdump.Log();
        FrameCollector collector;
        ASSERT_EQ(NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, FrameCollector::Callback, &collector), 1);
        if (c.kind != 0) {
            ASSERT_EQ(NmSetFilter(kHandle, c.kind, c.value.data()), 1);
        }
        ASSERT_EQ(NmBindAdapter(kHandle, pair_->ifB.c_str()), 1) << NmErrorText(NmGetLastError());
        pair_->InA([&] {
            UniqueFd sock = PacketSocket(pair_->ifA);
            ASSERT_TRUE(sock.valid());
            for (const Bytes &f : traffic)
                ASSERT_EQ(::send(sock.get(), f.data(), f.size(), 0), static_cast<ssize_t>(f.size())) << f.size();
        });
        const auto fromA = [&](const Bytes &f) {
            return f.size() >= 12 && std::equal(pair_->macA.begin(), pair_->macA.end(), f.begin() + 6);
        };
        std::vector<Bytes> got;
        for (int i = 0; i < 1000; ++i) {
            got = Select(BytesOf(collector.frames()), fromA);
            if (!got.empty() && FrameNumber(got.back()) == 100u) break;
            usleep(10000);
        }
        for (int i = 0; i < 1000 && Select(tcpdump.Frames(), fromA).size() < traffic.size(); ++i) usleep(10000);
        PktStatistics s{};
        ASSERT_EQ(NmGetStatistics(kHandle, &s), 1);
        NmUnbindAdapter(kHandle);
        NmDisconnectDriver(kHandle);
        ASSERT_TRUE(ServiceEnvironment::WaitUntilStopped(PKTLINK_DRIVER_NAME));
        const std::vector<Bytes> all = tcpdump.Stop();
        const std::vector<Bytes> recorded = Select(all, fromA);
        ASSERT_EQ(recorded, traffic) << "tcpdump records the frames as they were sent; it wrote " << all.size()
                                     << " frames and said: " << tcpdump.Log();
        std::vector<Bytes> expected;
        for (size_t i : c.delivered) {
            const Bytes &f = recorded[i];
            expected.emplace_back(f.begin(), f.begin() + static_cast<long>(std::min<size_t>(f.size(), 1514)));
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(s.filtered, 0u) << "the kernel's program refuses what the service would";
    }
}

} // namespace
