// service_test.cpp - snifferd as a client sees it on its socket: who is let
// in, the answers to the control requests (good and bad) with their
// sequence numbers, the ring a bind hands over, the service's end when its
// client goes, and clients' descriptors that must not hold the service (an
// event at its maximum, replies never read, a replay path that is a FIFO).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/fsuid.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "service_environment.h"
#include "sniffer/control_channel.h"
#include "sniffer/runtime_paths.h"
#include "sniffer/shared_memory.h"

namespace sniffer {
namespace {

using testing::Bytes;
using testing::NumberedFrame;
using testing::ServiceEnvironment;

constexpr const char *kDriver = "Sniffer";

UniqueFd Connect(const std::string &driver) {
    const std::string path = SocketPath(driver);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (::connect(sock.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) sock.reset();
    timeval limit{10, 0};
    if (sock) ::setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return sock;
}

// Sends a request and receives its reply; the reply's status (or the
// receive error as a negative number). Requests are numbered as the
// library numbers them, and each reply must repeat its request's number.
int Request(int sock, uint32_t code, std::span<const uint8_t> input, Message *reply, int attach = -1) {
    static uint32_t sequence = 0;
    ++sequence;
    if (SendMessage(sock, code, sequence, 0, input, attach) != 0) return -EPIPE;
    int e = ReceiveMessage(sock, *reply);
    if (e != 0) return -e;
    EXPECT_EQ(reply->header.code, code);
    EXPECT_EQ(reply->header.sequence, sequence);
    return static_cast<int>(reply->header.status);
}

// A refused connection is closed at once: the request finds it closed, or
// its reply never comes.
bool Refused(int result) { return result == -EPIPE || result == -ECONNRESET; }

template <typename T>
std::span<const uint8_t> BytesOf(const T &v) {
    return {reinterpret_cast<const uint8_t *>(&v), sizeof v};
}

class SnifferServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.AddReplayAdapter("replay0", {NumberedFrame(1), NumberedFrame(2)}, {0, 0});
        pid_ = testing::StartServiceByHand(kDriver);
        ASSERT_GT(pid_, 0);
    }
    void TearDown() override { testing::EndProcess(pid_); }

    ServiceEnvironment env_;
    pid_t pid_ = -1;
};

TEST_F(SnifferServiceTest, AnswersEveryRequestWithItsStatus) {
    UniqueFd sock = Connect(kDriver);
    ASSERT_TRUE(sock.valid());
    Message reply;
    ASSERT_EQ(Request(sock.get(), IOCTL_PKT_CONNECT, {}, &reply), 0);
    ASSERT_EQ(reply.header.length, 4u);

    UniqueFd event(::eventfd(0, EFD_CLOEXEC));
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    UniqueFd pipeRead(pipeFds[0]), pipeWrite(pipeFds[1]);
    BindRequest unknown{};
    std::strcpy(unknown.adapterName, "nosuch0");
    BindRequest unterminated{};
    std::memset(unterminated.adapterName, 'x', sizeof unterminated.adapterName);
    BindRequest replay{};
    std::strcpy(replay.adapterName, "replay0");
    FilterRequest twoItems{};
    twoItems.which = FILTER_BIT_MAC_A | FILTER_BIT_IP_A;
    const uint8_t fiveBytes[5] = {};
    // Filter programs: "arp" (ethertype at 12 is 0806 hex), in a sealed
    // memory file of its exact size, and files that do not fit.
    const ProgramInstruction arp[] = {{BPF_LD | BPF_H | BPF_ABS, 0, 0, 12},
                                      {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0x0806},
                                      {BPF_RET | BPF_K, 0, 0, 262144},
                                      {BPF_RET | BPF_K, 0, 0, 0}};
    const ProgramInstruction endless[] = {{BPF_JMP | BPF_JA, 0, 0, 0}};
    auto programFile = [](std::span<const ProgramInstruction> program, size_t size) {
        UniqueFd file = CreateSealedMemory("program", size);
        EXPECT_EQ(::pwrite(file.get(), program.data(), std::min(size, program.size_bytes()), 0),
                  static_cast<ssize_t>(std::min(size, program.size_bytes())));
        return file;
    };
    UniqueFd arpFile = programFile(arp, sizeof arp);
    UniqueFd shortFile = programFile(arp, sizeof arp - 8);
    UniqueFd endlessFile = programFile(endless, sizeof endless);
    int unsealedFd = ::memfd_create("unsealed", MFD_CLOEXEC);
    UniqueFd unsealed(unsealedFd);
    ASSERT_EQ(::pwrite(unsealed.get(), arp, sizeof arp, 0), static_cast<ssize_t>(sizeof arp));
    const ProgramRequest four{4, 0}, one{1, 0}, none{0, 0}, reserved{4, 1}, tooLong{kMaxProgramInstructions + 1, 0};

    struct Case {
        const char *what;
        uint32_t code;
        std::span<const uint8_t> input;
        int attach;
        int status;
    };
    const Case cases[] = {
        {"start before a bind", IOCTL_PKT_START, {}, -1, ENOTCONN},
        {"address before a bind", IOCTL_PKT_GET_ADDRESS, {}, -1, ENOTCONN},
        {"unbind before a bind", IOCTL_PKT_UNBIND, {}, -1, ENOTCONN},
        {"bind of the wrong size", IOCTL_PKT_BIND, fiveBytes, event.get(), EINVAL},
        {"bind without an event", IOCTL_PKT_BIND, BytesOf(replay), -1, EBADF},
        {"bind with a pipe for an event", IOCTL_PKT_BIND, BytesOf(replay), pipeWrite.get(), EBADF},
        {"bind of an unterminated name", IOCTL_PKT_BIND, BytesOf(unterminated), event.get(), EINVAL},
        {"bind of an unknown adapter", IOCTL_PKT_BIND, BytesOf(unknown), event.get(), ENODEV},
        {"filter naming two items", IOCTL_PKT_SET_FILTER, BytesOf(twoItems), -1, EINVAL},
        {"filter of the wrong size", IOCTL_PKT_SET_FILTER, fiveBytes, -1, EINVAL},
        {"program request of the wrong size", IOCTL_PKT_SET_PROGRAM, fiveBytes, arpFile.get(), EINVAL},
        {"program without its file", IOCTL_PKT_SET_PROGRAM, BytesOf(four), -1, EBADF},
        {"program in a pipe", IOCTL_PKT_SET_PROGRAM, BytesOf(four), pipeRead.get(), EBADF},
        {"program in an unsealed file", IOCTL_PKT_SET_PROGRAM, BytesOf(four), unsealed.get(), EBADF},
        {"program file shorter than announced", IOCTL_PKT_SET_PROGRAM, BytesOf(four), shortFile.get(), EINVAL},
        {"program file longer than announced", IOCTL_PKT_SET_PROGRAM, BytesOf(one), arpFile.get(), EINVAL},
        {"program with reserved bits", IOCTL_PKT_SET_PROGRAM, BytesOf(reserved), arpFile.get(), EINVAL},
        {"program too long", IOCTL_PKT_SET_PROGRAM, BytesOf(tooLong), arpFile.get(), EINVAL},
        {"program that runs off its end", IOCTL_PKT_SET_PROGRAM, BytesOf(one), endlessFile.get(), EINVAL},
        {"program before a bind", IOCTL_PKT_SET_PROGRAM, BytesOf(four), arpFile.get(), 0},
        {"program removed", IOCTL_PKT_SET_PROGRAM, BytesOf(none), -1, 0},
        {"an unknown request", 0xA8A02A48, {}, -1, EINVAL},
        {"bind of a replay adapter", IOCTL_PKT_BIND, BytesOf(replay), event.get(), 0},
        {"a second bind while bound", IOCTL_PKT_BIND, BytesOf(replay), event.get(), EBUSY},
        {"address while bound", IOCTL_PKT_GET_ADDRESS, {}, -1, 0},
        {"program while bound", IOCTL_PKT_SET_PROGRAM, BytesOf(four), arpFile.get(), 0},
        {"start while bound", IOCTL_PKT_START, {}, -1, 0},
        {"unbind while bound", IOCTL_PKT_UNBIND, {}, -1, 0},
        {"a second unbind", IOCTL_PKT_UNBIND, {}, -1, ENOTCONN},
    };
    for (const Case &c : cases) EXPECT_EQ(Request(sock.get(), c.code, c.input, &reply, c.attach), c.status) << c.what;
}

TEST_F(SnifferServiceTest, ABindHandsOverASealedRingLaidOutForBothSides) {
    UniqueFd sock = Connect(kDriver);
    ASSERT_TRUE(sock.valid());
    UniqueFd event(::eventfd(0, EFD_CLOEXEC));
    BindRequest bind{};
    bind.event = static_cast<uint32_t>(event.get());
    std::strcpy(bind.adapterName, "replay0");
    Message reply;
    ASSERT_EQ(Request(sock.get(), IOCTL_PKT_BIND, BytesOf(bind), &reply, event.get()), 0);
    ASSERT_EQ(reply.header.length, sizeof(BindRequest));
    BindRequest back;
    std::memcpy(&back, reply.body().data(), sizeof back);
    EXPECT_STREQ(back.adapterName, "replay0");
    EXPECT_EQ(back.ringAddress, 0u);
    ASSERT_TRUE(reply.attached.valid());
    const size_t size = SealedMemorySize(reply.attached.get());
    EXPECT_EQ(size, 16u << 20) << "the default ring size";
    MappedRegion region = MappedRegion::Map(reply.attached.get(), size);
    ASSERT_TRUE(region.valid());
    RingHeader header;
    std::memcpy(&header, region.bytes().data(), sizeof header);
    EXPECT_EQ(header.pending, 0u) << "nothing before the start";
    EXPECT_EQ(header.readUser, header.baseUser + kFirstRecordOffset);
    EXPECT_EQ(header.readDriver, header.baseDriver + kFirstRecordOffset);
    EXPECT_NE(header.baseDriver, header.baseUser) << "the two spaces are kept apart";

    // After the start both frames arrive, with a signal of the event.
    ASSERT_EQ(Request(sock.get(), IOCTL_PKT_START, {}, &reply), 0);
    uint64_t signals = 0;
    ASSERT_EQ(::read(event.get(), &signals, sizeof signals), 8) << "blocks until the service signals";
    for (int waited = 0; waited < 10000 && std::atomic_ref<uint32_t>(reinterpret_cast<RingHeader *>(
                                                 region.bytes().data())->pending).load() < 2;
         waited += 10)
        usleep(10000);
    std::memcpy(&header, region.bytes().data(), sizeof header);
    EXPECT_EQ(header.pending, 2u);
    RingRecordHeader first;
    std::memcpy(&first, region.bytes().data() + kFirstRecordOffset, sizeof first);
    EXPECT_EQ(first.sequence, 1u);
    const Bytes expected = NumberedFrame(1);
    ASSERT_EQ(first.length, expected.size());
    EXPECT_EQ(std::memcmp(region.bytes().data() + kFirstRecordOffset + kRecordHeaderSize, expected.data(),
                          expected.size()),
              0);
}

TEST_F(SnifferServiceTest, AClientsEventAtItsMaximumDoesNotHoldTheService) {
    UniqueFd sock = Connect(kDriver);
    ASSERT_TRUE(sock.valid());
    // Blocking, and at the largest count an eventfd holds: one more
    // signal would wait until the client reads it.
    UniqueFd event(::eventfd(0, EFD_CLOEXEC));
    const uint64_t full = UINT64_MAX - 1;
    ASSERT_EQ(::write(event.get(), &full, sizeof full), 8);
    BindRequest bind{};
    std::strcpy(bind.adapterName, "replay0");
    Message reply;
    ASSERT_EQ(Request(sock.get(), IOCTL_PKT_BIND, BytesOf(bind), &reply, event.get()), 0);
    ASSERT_EQ(Request(sock.get(), IOCTL_PKT_START, {}, &reply), 0);
    CaptureStatistics stats{};
    for (int i = 0; i < 500 && stats.delivered < 2; ++i) {
        ASSERT_EQ(Request(sock.get(), IOCTL_PKT_GET_STATISTICS, {}, &reply), 0) << "the service still answers";
        std::memcpy(&stats, reply.body().data(), sizeof stats);
        usleep(10000);
    }
    EXPECT_EQ(stats.delivered, 2u);
    EXPECT_EQ(Request(sock.get(), IOCTL_PKT_UNBIND, {}, &reply), 0);
    // The end of the test stops the service with SIGTERM, which it must take.
}

TEST_F(SnifferServiceTest, AClientThatReadsNoRepliesDoesNotHoldTheService) {
    UniqueFd sock = Connect(kDriver);
    ASSERT_TRUE(sock.valid());
    // Requests until the connection takes no more, none of the replies
    // read: the service's replies find the client's queue full.
    int sent = 0;
    for (; sent < 20000; ++sent) {
        const MessageHeader request{IOCTL_PKT_GET_STATISTICS, 0, 0, static_cast<uint32_t>(sent + 1)};
        if (::send(sock.get(), &request, sizeof request, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    EXPECT_GT(sent, 0);
    usleep(200000); // the service works through what it can take
    // Stopped while the connection is still open (its end would free the
    // queue), the service must take its stop signal.
    testing::EndProcess(pid_);
    pid_ = -1;
}

TEST_F(SnifferServiceTest, AReplayFileThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string fifo = env_.directory() + "/replay.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char *name;
        std::string path;
        int status;
    } cases[] = {
        {"fifo0", fifo, EINVAL}, // opened to wait for a writer, it would hold the service
        {"null0", "/dev/null", EINVAL},
        {"dir0", env_.directory(), EISDIR},
        {"gone0", env_.directory() + "/missing.qmx", ENOENT},
        {"replay0", "", 0}, // a capture file, for comparison
    };
    UniqueFd sock = Connect(kDriver);
    ASSERT_TRUE(sock.valid());
    Message reply;
    for (const auto &c : cases) {
        if (!c.path.empty()) env_.NameReplayFile(c.name, c.path);
        UniqueFd event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        BindRequest bind{};
        std::strcpy(bind.adapterName, c.name);
        EXPECT_EQ(Request(sock.get(), IOCTL_PKT_BIND, BytesOf(bind), &reply, event.get()), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(Request(sock.get(), IOCTL_PKT_UNBIND, {}, &reply), 0);
        }
    }
}

TEST_F(SnifferServiceTest, OneClientAtATimeAndTheServiceEndsWithIt) {
    UniqueFd first = Connect(kDriver);
    ASSERT_TRUE(first.valid());
    Message reply;
    ASSERT_EQ(Request(first.get(), IOCTL_PKT_CONNECT, {}, &reply), 0);
    UniqueFd second = Connect(kDriver);
    ASSERT_TRUE(second.valid()) << "the connection is accepted, then closed";
    EXPECT_TRUE(Refused(Request(second.get(), IOCTL_PKT_CONNECT, {}, &reply)));
    EXPECT_EQ(Request(first.get(), IOCTL_PKT_CONNECT, {}, &reply), 0) << "the first client is still served";

    first.reset();
    int status = 0;
    ASSERT_EQ(::waitpid(pid_, &status, 0), pid_) << "the service ends when its client goes";
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st {};
    EXPECT_NE(::stat(SocketPath(kDriver).c_str(), &st), 0) << "its socket is removed";
    EXPECT_FALSE(ServiceRunning(kDriver));
}

TEST_F(SnifferServiceTest, AConnectionFromAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    // A child connects as user nobody. It keeps root's file-system identity
    // only to reach the socket in the private runtime directory: the
    // service sees the connecting user, which is nobody.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresuid(0, 65534, 0) != 0) ::_exit(10);
        ::setfsuid(0);
        UniqueFd sock = Connect(kDriver);
        if (!sock) ::_exit(11);
        Message reply;
        const int result = Request(sock.get(), IOCTL_PKT_CONNECT, {}, &reply);
        ::_exit(Refused(result) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: setresuid, 11: connect, 12: the service answered nobody";

    // The refusal did not use up the service: its user still gets in.
    UniqueFd sock = Connect(kDriver);
    ASSERT_TRUE(sock.valid());
    Message reply;
    EXPECT_EQ(Request(sock.get(), IOCTL_PKT_CONNECT, {}, &reply), 0);
}

TEST(SnifferServiceStartTest, ASecondServiceOfTheSameNameDoesNotStart) {
    ServiceEnvironment env;
    pid_t first = testing::StartServiceByHand(kDriver);
    ASSERT_GT(first, 0);
    pid_t second = -1;
    const std::string program = ServiceEnvironment::SnifferdPath();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), "--name", kDriver, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    second = pid;
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_TRUE(ServiceRunning(kDriver)) << "the first service runs on";
    testing::EndProcess(first);
    EXPECT_FALSE(ServiceRunning(kDriver));
}

} // namespace
} // namespace sniffer
