// mapping_table_test.cpp - Find, SET, UNSET, GETPORT and DUMP on the table,
// and the registered count, as sequences of steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mapping_table.h"

namespace mapperd {
namespace {

using kvrpc::pmap;

constexpr kvrpc::u_int kTcp = 6;
constexpr kvrpc::u_int kUdp = 17;
const Owner kUser = Owner::User(1000);

// The table as mapperd starts it: UDP entry first, then TCP put at the head.
void Start(MappingTable &table) {
    table.Append({100000, 2, kUdp, 111});
    table.Prepend({100000, 2, kTcp, 111});
}

std::vector<std::string> Listed(const MappingTable &table) {
    std::vector<std::string> rows;
    for (const pmap &m : table.Snapshot()) {
        rows.push_back(std::to_string(m.pm_prog) + "/" + std::to_string(m.pm_vers) + "/" +
                       std::to_string(m.pm_prot) + "/" + std::to_string(m.pm_port));
    }
    return rows;
}

TEST(MappingTable, StartOrderIsTcpThenUdp) {
    MappingTable table;
    Start(table);
    EXPECT_EQ(Listed(table), (std::vector<std::string>{"100000/2/6/111", "100000/2/17/111"}));
    EXPECT_EQ(table.RegisteredCount(), 0);
}

TEST(MappingTable, OperationsInSequence) {
    enum Op { Set, Unset, GetPort };
    struct Step {
        const char *what;
        Op op;
        pmap mapping;
        kvrpc::u_int result;
        int count; // registered count afterwards
    };
    const std::vector<Step> steps = {
        {"new mapping", Set, {300000, 1, kUdp, 900}, 1, 1},
        {"same again, same port", Set, {300000, 1, kUdp, 900}, 1, 1},
        {"same again, other port", Set, {300000, 1, kUdp, 901}, 0, 1},
        {"port of the mapping", GetPort, {300000, 1, kUdp, 0}, 900, 1},
        {"another version only", GetPort, {300000, 2, kUdp, 0}, 0, 1},
        {"another protocol only", GetPort, {300000, 1, kTcp, 0}, 0, 1},
        {"TCP of the same version", Set, {300000, 1, kTcp, 902}, 1, 2},
        {"version 2 beside 1", Set, {300000, 2, kUdp, 903}, 1, 3},
        {"version 2 port", GetPort, {300000, 2, kUdp, 0}, 903, 3},
        {"UNSET takes UDP and TCP", Unset, {300000, 1, 0, 0}, 1, 1},
        {"UDP gone", GetPort, {300000, 1, kUdp, 0}, 0, 1},
        {"TCP gone", GetPort, {300000, 1, kTcp, 0}, 0, 1},
        {"version 2 stays", GetPort, {300000, 2, kUdp, 0}, 903, 1},
        {"UNSET of nothing", Unset, {300000, 1, 0, 0}, 0, 1},
        {"last one", Unset, {300000, 2, 0, 0}, 1, 0},
        {"extra UNSET", Unset, {300000, 2, 0, 0}, 0, 0},
        {"UNSET of the port mapper's own entries", Unset, {100000, 2, 0, 0}, 0, 0},
        {"SET after that counts from 0", Set, {300000, 7, kUdp, 700}, 1, 1},
    };
    MappingTable table;
    Start(table);
    for (const Step &s : steps) {
        kvrpc::u_int result = 0;
        switch (s.op) {
        case Set:
            result = table.Set(s.mapping, kUser);
            break;
        case Unset:
            result = table.Unset(s.mapping.pm_prog, s.mapping.pm_vers, kUser);
            break;
        case GetPort:
            result = table.GetPort(s.mapping.pm_prog, s.mapping.pm_vers, s.mapping.pm_prot);
            break;
        }
        EXPECT_EQ(result, s.result) << s.what;
        EXPECT_EQ(table.RegisteredCount(), s.count) << s.what;
    }
    EXPECT_EQ(Listed(table), (std::vector<std::string>{"100000/2/6/111", "100000/2/17/111", "300000/7/17/700"}));
}

TEST(MappingTable, IdleIsReportedUnderTheLock) {
    // The service threads run SET and the idle report at once: a SET must
    // not slip between the count being read and the idle event being set.
    MappingTable table;
    Start(table);
    std::atomic<bool> setDone{false};
    bool setDoneDuringReport = true;
    std::thread other;
    table.ReportIdle([&](bool idle) {
        EXPECT_TRUE(idle);
        other = std::thread([&] {
            table.Set({300000, 1, kUdp, 900}, kUser);
            setDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // room for a SET that does not wait
        setDoneDuringReport = setDone.load();
    });
    other.join();
    EXPECT_FALSE(setDoneDuringReport);
    bool idleAfterSet = true;
    table.ReportIdle([&](bool idle) { idleAfterSet = idle; });
    EXPECT_FALSE(idleAfterSet);
}

TEST(MappingTable, NewEntriesAreAppendedInOrder) {
    MappingTable table;
    Start(table);
    table.Set({300001, 1, kTcp, 1001}, kUser);
    table.Set({300000, 1, kUdp, 1000}, kUser);
    EXPECT_EQ(Listed(table), (std::vector<std::string>{"100000/2/6/111", "100000/2/17/111",
                                                       "300001/1/6/1001", "300000/1/17/1000"}));
}

TEST(MappingTable, CallTargetFallsBackToTheLastUdpVersion) {
    MappingTable table;
    Start(table);
    EXPECT_FALSE(table.FindUdpTarget(300000, 1).has_value());
    table.Set({300000, 1, kUdp, 1001}, kUser);
    table.Set({300000, 3, kUdp, 1003}, kUser);
    table.Set({300000, 4, kTcp, 1004}, kUser);
    const auto exact = table.FindUdpTarget(300000, 3);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->pm_port, 1003u);
    // No UDP version 4: the last UDP entry of the program stands in.
    const auto other = table.FindUdpTarget(300000, 4);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->pm_port, 1003u);
}

TEST(MappingTable, UnsetRemovesOnlyWhatTheCallerMay) {
    const Owner alice = Owner::User(1000);
    const Owner bob = Owner::User(1001);
    const Owner root = Owner::User(0);
    const Owner unknown = Owner::Unknown();
    struct Case {
        const char *what;
        Owner caller;
        kvrpc::u_int prog;
        kvrpc::u_int result;
        std::vector<std::string> left; // beside the port mapper's own two
    };
    // Each case starts from: 300000 v1 UDP by alice, TCP by bob; 300001 v1 by an unknown caller.
    const std::vector<Case> cases = {
        {"the owner takes its own protocol only", alice, 300000, 1, {"300000/1/6/902", "300001/1/17/903"}},
        {"another user takes nothing", bob, 300001, 0, {"300000/1/17/901", "300000/1/6/902", "300001/1/17/903"}},
        {"root takes every user's", root, 300000, 1, {"300001/1/17/903"}},
        {"root takes an unknown caller's", root, 300001, 1, {"300000/1/17/901", "300000/1/6/902"}},
        {"an unknown caller takes an unknown caller's", unknown, 300001, 1, {"300000/1/17/901", "300000/1/6/902"}},
        {"an unknown caller takes no user's", unknown, 300000, 0,
         {"300000/1/17/901", "300000/1/6/902", "300001/1/17/903"}},
        {"nobody takes the port mapper's, not even root", root, 100000, 0,
         {"300000/1/17/901", "300000/1/6/902", "300001/1/17/903"}},
    };
    for (const Case &c : cases) {
        MappingTable table;
        Start(table);
        ASSERT_EQ(table.Set({300000, 1, kUdp, 901}, alice), 1u);
        ASSERT_EQ(table.Set({300000, 1, kTcp, 902}, bob), 1u);
        ASSERT_EQ(table.Set({300001, 1, kUdp, 903}, unknown), 1u);
        EXPECT_EQ(table.Unset(c.prog, 1, c.caller), c.result) << c.what;
        EXPECT_EQ(table.Unset(c.prog, 2, c.caller), 0u) << c.what; // the port mapper's version
        std::vector<std::string> expected{"100000/2/6/111", "100000/2/17/111"};
        expected.insert(expected.end(), c.left.begin(), c.left.end());
        EXPECT_EQ(Listed(table), expected) << c.what;
        EXPECT_EQ(table.RegisteredCount(), static_cast<int>(c.left.size())) << c.what;
    }
}

TEST(MappingTable, TheMapperOwnEntriesCannotBeReplaced) {
    MappingTable table;
    Start(table);
    EXPECT_EQ(table.Set({100000, 2, kUdp, 4000}, Owner::User(0)), 0u);
    EXPECT_EQ(table.Set({100000, 2, kTcp, 111}, Owner::User(0)), 1u); // the same port: nothing changes
    EXPECT_EQ(Listed(table), (std::vector<std::string>{"100000/2/6/111", "100000/2/17/111"}));
    EXPECT_EQ(table.RegisteredCount(), 0);
}

TEST(MappingTable, SetFailsWhenTheTableIsFull) {
    MappingTable table(4);
    Start(table);
    EXPECT_EQ(table.Set({300000, 1, kUdp, 901}, kUser), 1u);
    EXPECT_EQ(table.Set({300000, 2, kUdp, 902}, kUser), 1u);
    EXPECT_EQ(table.Set({300000, 3, kUdp, 903}, kUser), 0u);
    EXPECT_EQ(table.Set({300000, 2, kUdp, 902}, kUser), 1u); // already there: still true
    EXPECT_EQ(table.GetPort(300000, 3, kUdp), 0u);
    EXPECT_EQ(table.RegisteredCount(), 2);
    EXPECT_EQ(table.Unset(300000, 1, kUser), 1u); // room again
    EXPECT_EQ(table.Set({300000, 3, kUdp, 903}, kUser), 1u);
}

// No local user can take the whole table: each owner but root has a share,
// and the last eighth is root's alone.
TEST(MappingTable, EachOwnerHasAShareAndRootKeepsRoom) {
    MappingTable table;
    Start(table); // the mapper's two entries
    struct Step {
        const char *who;
        Owner owner;
        int asked;
        int taken;
    } steps[] = {
        {"a user takes its share and no more", Owner::User(1000), 300, 256},
        {"a second user is not blocked by the first", Owner::User(1001), 300, 256},
        {"a third user", Owner::User(1002), 256, 256},
        {"callers of unknown users share one share", Owner::Unknown(), 300, 126},
        {"a fourth user finds the rest kept for root", Owner::User(1003), 10, 0},
        {"root fills the room kept for it", Owner::User(0), 200, 128},
        {"nobody gets more once it is full", Owner::User(0), 1, 0},
    };
    kvrpc::u_int prog = 500000;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.who);
        int taken = 0;
        for (int i = 0; i < step.asked; ++i) taken += static_cast<int>(table.Set({prog++, 1, kUdp, 900}, step.owner));
        EXPECT_EQ(taken, step.taken);
    }
    EXPECT_EQ(table.Snapshot().size(), kDefaultTableCapacity);
    // A place a user gives back stays in root's reserve while the others
    // hold the rest.
    EXPECT_EQ(table.Unset(500000, 1, Owner::User(1000)), 1u);
    EXPECT_EQ(table.Set({600000, 1, kUdp, 900}, Owner::User(1000)), 0u);
    EXPECT_EQ(table.Set({600000, 1, kUdp, 900}, Owner::User(0)), 1u);
}

} // namespace
} // namespace mapperd
