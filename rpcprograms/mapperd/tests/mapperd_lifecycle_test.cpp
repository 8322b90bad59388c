// mapperd_lifecycle_test.cpp - start-up and end of mapperd: the "started"
// file, exit code 1 when port 111 is taken, the idle shutdown with its delay
// from the registry, and the registered count that the shutdown waits on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "mapperd_fixture.h"

namespace mapperd::testing {
namespace {

using kvrpc::PMAPPROC_NULL;
using kvrpc::PMAPPROC_SET;
using kvrpc::PMAPPROC_UNSET;

constexpr kvrpc::u_int kUdp = IPPROTO_UDP;
// Bounds only, never measured: the service must have ended by then.
constexpr int kEndsWithinMs = 30000;

void Pause(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

kvrpc::clnt_stat Ping() {
    kvrpc::CLIENT *client = MapperdTest::PortMapperClient("udp");
    if (client == nullptr) {
        return kvrpc::RPC_FAILED;
    }
    const auto status = kvrpc::clnt_call(client, PMAPPROC_NULL, kvrpc::xdr_void, nullptr, kvrpc::xdr_void,
                                         nullptr, timeval{5, 0});
    kvrpc::clnt_destroy(client);
    return status;
}

TEST_F(MapperdTest, StartedFileExistsWhileServingOnly) {
    ASSERT_TRUE(StartMapperd(0));
    EXPECT_TRUE(StartedFileExists());
    EXPECT_EQ(StopMapperd(), 1);
    EXPECT_FALSE(StartedFileExists());
}

TEST_F(MapperdTest, ExitCodeOneWhenPort111IsTaken) {
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        SCOPED_TRACE(type == SOCK_DGRAM ? "UDP taken" : "TCP taken");
        const int holder = ::socket(AF_INET, type, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kvrpc::PMAPPORT);
        ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        if (type == SOCK_STREAM) {
            ASSERT_EQ(::listen(holder, 1), 0);
        }
        // A stale file from an earlier run must not survive a failed start.
        const std::string started = StartedPath();
        ::mkdir(started.substr(0, started.rfind('/')).c_str(), 0755);
        const int stale = ::open(StartedPath().c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(stale, 0);
        ::close(stale);
        ASSERT_TRUE(LaunchMapperd());
        EXPECT_EQ(mapperd_.Wait(kEndsWithinMs), 1);
        EXPECT_FALSE(StartedFileExists());
        ::close(holder);
    }
}

TEST_F(MapperdTest, SecondInstanceLeavesTheRunningOnesStartedFile) {
    ASSERT_TRUE(StartMapperd(0));
    ChildProcess first = std::move(mapperd_);
    ASSERT_TRUE(LaunchMapperd()); // port 111 is taken: ends with 1
    EXPECT_EQ(mapperd_.Wait(kEndsWithinMs), 1);
    EXPECT_TRUE(StartedFileExists()); // the first one still serves
    EXPECT_EQ(Ping(), kvrpc::RPC_SUCCESS);
    mapperd_ = std::move(first);
    EXPECT_EQ(StopMapperd(), 1);
    EXPECT_FALSE(StartedFileExists());
}

TEST_F(MapperdTest, StartedFileThatCannotBeWrittenDoesNotStay) {
    // No file may grow (SIGXFSZ ignored, so the write fails with EFBIG): the
    // "started" file is created empty, its pid cannot be written, mapperd
    // ends, and an empty file left behind would tell clients it serves.
    ASSERT_TRUE(LaunchMapperd("trap '' XFSZ; ulimit -f 0"));
    EXPECT_EQ(mapperd_.Wait(kEndsWithinMs), 1);
    EXPECT_FALSE(StartedFileExists());
}

TEST_F(MapperdTest, IdleShutdownAfterTheLastUnsetWithTheDefaultDelay) {
    ASSERT_TRUE(StartMapperd()); // no "ShutDown" value: 5 s
    ASSERT_EQ(Call("udp", PMAPPROC_SET, {300000, 1, kUdp, 900}), 1u);
    ASSERT_EQ(Call("udp", PMAPPROC_UNSET, {300000, 1, 0, 0}), 1u);
    EXPECT_EQ(mapperd_.Wait(kEndsWithinMs), 1);
    EXPECT_FALSE(StartedFileExists());
}

TEST_F(MapperdTest, SetWithinTheDelayKeepsTheServiceAlive) {
    ASSERT_TRUE(StartMapperd(2));
    ASSERT_EQ(Call("udp", PMAPPROC_SET, {300000, 1, kUdp, 900}), 1u);
    ASSERT_EQ(Call("udp", PMAPPROC_UNSET, {300000, 1, 0, 0}), 1u);
    ASSERT_EQ(Call("tcp", PMAPPROC_SET, {300001, 1, kUdp, 901}), 1u);
    Pause(4); // twice the delay
    EXPECT_TRUE(mapperd_.Running());
    EXPECT_EQ(Ping(), kvrpc::RPC_SUCCESS);
    ASSERT_EQ(Call("udp", PMAPPROC_UNSET, {300001, 1, 0, 0}), 1u);
    EXPECT_EQ(mapperd_.Wait(kEndsWithinMs), 1);
}

TEST_F(MapperdTest, DelayZeroNeverEnds) {
    ASSERT_TRUE(StartMapperd(0));
    ASSERT_EQ(Call("udp", PMAPPROC_SET, {300000, 1, kUdp, 900}), 1u);
    ASSERT_EQ(Call("udp", PMAPPROC_UNSET, {300000, 1, 0, 0}), 1u);
    Pause(7); // longer than the default delay
    EXPECT_TRUE(mapperd_.Running());
    EXPECT_EQ(Ping(), kvrpc::RPC_SUCCESS);
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, IdleShutdownWaitsForARequest) {
    ASSERT_TRUE(StartMapperd(1));
    Pause(3); // nothing registered, but no request came yet
    EXPECT_TRUE(mapperd_.Running());
    EXPECT_EQ(Ping(), kvrpc::RPC_SUCCESS);
    EXPECT_EQ(mapperd_.Wait(kEndsWithinMs), 1);
}

TEST_F(MapperdTest, RegisteredCountNeverGoesBelowZero) {
    ASSERT_TRUE(StartMapperd(1));
    // Extra UNSETs, and one of the port mapper's own two entries (refused,
    // and never counted by SET): a count below 0 would keep the service
    // from ever idling.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Call("tcp", PMAPPROC_UNSET, {300000, 1, 0, 0}), 0u);
    }
    kvrpc::CLIENT *client = PortMapperClient("tcp");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Call(client, PMAPPROC_UNSET, {kvrpc::PMAPPROG, kvrpc::PMAPVERS, 0, 0}), 0u);
    kvrpc::clnt_destroy(client);
    EXPECT_EQ(mapperd_.Wait(kEndsWithinMs), 1);
}

} // namespace
} // namespace mapperd::testing
