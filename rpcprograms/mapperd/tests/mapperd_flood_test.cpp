// mapperd_flood_test.cpp - mapperd under a flood on loopback, bounded in
// count and time: users sending noise, mutated calls over UDP and TCP, and
// TCP connections that send half a record and stall, while a client keeps
// making valid calls. Every valid call is answered, every registered
// program stays, resident memory stays flat, and no stalled client blocks
// the others.
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "mapperd_fixture.h"

namespace mapperd::testing {
namespace {

using kvrpc::PMAPPROC_GETPORT;
using kvrpc::PMAPPROC_SET;
using Clock = std::chrono::steady_clock;

constexpr kvrpc::u_int kUdp = IPPROTO_UDP;
constexpr kvrpc::u_int kTcp = IPPROTO_TCP;
constexpr int kPrograms = 20;
constexpr kvrpc::u_int kFirstProgram = 500000; // as in flood_client_main.cpp
constexpr auto kFloodLimit = std::chrono::seconds(40);

TEST_F(MapperdTest, FloodLeavesValidCallsAnsweredAndProgramsRegistered) {
    ASSERT_TRUE(StartMapperdForMemoryFigures());
    std::vector<std::string> expected = {"100000/2/6/111", "100000/2/17/111"};
    for (int i = 0; i < kPrograms; ++i) {
        const kvrpc::u_int prog = kFirstProgram + static_cast<kvrpc::u_int>(i);
        ASSERT_EQ(Call("tcp", PMAPPROC_SET, {prog, 1, kUdp, 3000u + i}), 1u);
        ASSERT_EQ(Call("udp", PMAPPROC_SET, {prog, 1, kTcp, 3100u + i}), 1u);
        expected.push_back(std::to_string(prog) + "/1/17/" + std::to_string(3000 + i));
        expected.push_back(std::to_string(prog) + "/1/6/" + std::to_string(3100 + i));
    }
    ASSERT_EQ(Dump("udp"), expected);
    const long residentBefore = MapperdResidentKb();

    // The flooders run as nobody: a user who owns none of the entries.
    const std::string flooder = zephrane::testing::CopyForAnyUser(FLOOD_CLIENT_PATH, temp_->path());
    ASSERT_FALSE(flooder.empty());
    std::vector<ChildProcess> flooders(6);
    const auto flood = [&](ChildProcess &child, const char *mode, const char *value) {
        return child.Start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", flooder, mode, value});
    };
    ASSERT_TRUE(flood(flooders[0], "datagrams", "1"));
    ASSERT_TRUE(flood(flooders[1], "datagrams", "2"));
    ASSERT_TRUE(flood(flooders[2], "datagrams", "3"));
    ASSERT_TRUE(flood(flooders[3], "datagrams", "4"));
    ASSERT_TRUE(flood(flooders[4], "records", "11"));
    ASSERT_TRUE(flood(flooders[5], "stall", "8000"));
    const auto floodersLeft = [&] {
        return std::count_if(flooders.begin(), flooders.end(), [](ChildProcess &c) { return c.Running(); });
    };

    // Valid calls all along, over both transports, until every flooder ended.
    int calls = 0;
    int failures = 0;
    std::string firstFailure;
    const auto deadline = Clock::now() + kFloodLimit;
    while (floodersLeft() > 0 && Clock::now() < deadline) {
        const int i = calls % kPrograms;
        const kvrpc::u_int prog = kFirstProgram + static_cast<kvrpc::u_int>(i);
        const char *proto = calls % 2 == 0 ? "udp" : "tcp";
        const uint32_t port = Call(proto, PMAPPROC_GETPORT, {prog, 1, kUdp, 0});
        ++calls;
        if (port != 3000u + static_cast<uint32_t>(i)) {
            ++failures;
            if (firstFailure.empty()) {
                firstFailure = std::string(proto) + " GETPORT " + std::to_string(prog) + " gave " + std::to_string(port);
            }
        }
    }
    EXPECT_LT(Clock::now(), deadline) << "the flood did not end in time";
    for (ChildProcess &f : flooders) {
        EXPECT_EQ(f.Wait(1000), 0) << "a flooder failed";
    }
    EXPECT_GT(calls, 20);
    EXPECT_EQ(failures, 0) << firstFailure;

    // Let mutated SETs settle, then: every program registered before is there.
    const std::vector<std::string> after = Dump("tcp");
    for (const std::string &row : expected) {
        EXPECT_NE(std::find(after.begin(), after.end(), row), after.end()) << row << " is gone";
    }
    const long residentAfter = MapperdResidentKb();
    std::printf("mapperd resident: %ld KiB before the flood, %ld KiB after; %d valid calls answered\n",
                residentBefore, residentAfter, calls);
    EXPECT_LT(residentAfter - residentBefore, 8 * 1024);
    EXPECT_EQ(StopMapperd(), 1);
}

} // namespace
} // namespace mapperd::testing
