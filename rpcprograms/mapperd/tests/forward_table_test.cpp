// forward_table_test.cpp - the table of forwarded CALLITs: replies matched by
// xid and port, entries dropped at their time-out and, oldest first, when
// the table is full; and which programs are forwarded.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "callit_forward.h"
#include "forward_table.h"

namespace mapperd {
namespace {

using namespace std::chrono_literals;

sockaddr_in Caller(uint32_t address, uint16_t port) {
    sockaddr_in caller{};
    caller.sin_family = AF_INET;
    caller.sin_addr.s_addr = htonl(address);
    caller.sin_port = htons(port);
    return caller;
}

TEST(ForwardTable, ReplyFindsItsCallerOnce) {
    ForwardTable table(8, 5s);
    const auto t0 = ForwardClock::now();
    table.Add(77, Caller(0x0A000002, 800), Caller(0x0A000001, 111), 0xCAFE, 2049, t0);
    EXPECT_FALSE(table.Take(78, 2049, t0).has_value()) << "another xid";
    EXPECT_FALSE(table.Take(77, 2050, t0).has_value()) << "another port";
    const auto call = table.Take(77, 2049, t0 + 1s);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->callerXid, 0xCAFEu);
    EXPECT_EQ(ntohl(call->caller.sin_addr.s_addr), 0x0A000002u);
    EXPECT_EQ(ntohs(call->caller.sin_port), 800);
    EXPECT_EQ(ntohl(call->local.sin_addr.s_addr), 0x0A000001u);
    EXPECT_FALSE(table.Take(77, 2049, t0 + 1s).has_value()) << "a second reply";
    EXPECT_EQ(table.size(), 0u);
}

TEST(ForwardTable, EntryDroppedAtItsTimeOut) {
    ForwardTable table(8, 5s);
    const auto t0 = ForwardClock::now();
    table.Add(1, Caller(0x7F000001, 900), Caller(0x7F000001, 111), 10, 700, t0);
    table.Add(2, Caller(0x7F000001, 901), Caller(0x7F000001, 111), 11, 700, t0 + 3s);
    EXPECT_FALSE(table.Take(1, 700, t0 + 5s).has_value());
    EXPECT_TRUE(table.Contains(2));
    EXPECT_FALSE(table.Contains(1));
    EXPECT_TRUE(table.Take(2, 700, t0 + 7s).has_value());
}

TEST(ForwardTable, FullTableDropsTheOldest) {
    ForwardTable table(3, 5s);
    const auto t0 = ForwardClock::now();
    for (uint32_t xid = 1; xid <= 5; ++xid) {
        table.Add(xid, Caller(0x7F000001, 900), Caller(0x7F000001, 111), xid, 700, t0);
        EXPECT_LE(table.size(), 3u);
    }
    for (uint32_t xid : {1u, 2u}) {
        EXPECT_FALSE(table.Contains(xid)) << xid;
    }
    for (uint32_t xid : {3u, 4u, 5u}) {
        EXPECT_TRUE(table.Take(xid, 700, t0).has_value()) << xid;
    }
}

TEST(ForwardAllowed, GuardedProgramsOnlyGetTheirNullProcedure) {
    struct Case {
        kvrpc::u_int prog;
        const char *name;
    };
    const Case guarded[] = {{100000, "port mapper"}, {100003, "NFS"},   {100005, "MOUNT"},
                            {100021, "NLM"},         {100024, "NSM"},   {100004, "NIS server"},
                            {100007, "NIS binder"},  {100028, "NIS update"}};
    for (const Case &c : guarded) {
        EXPECT_TRUE(ForwardAllowed(c.prog, 0)) << c.name;
        for (kvrpc::u_int proc : {1u, 2u, 5u, 0xFFFFFFFFu}) {
            EXPECT_FALSE(ForwardAllowed(c.prog, proc)) << c.name << " procedure " << proc;
        }
    }
    for (kvrpc::u_int prog : {100001u, 100002u, 100006u, 300000u, 0x20000101u}) {
        EXPECT_TRUE(ForwardAllowed(prog, 1)) << prog;
    }
}

} // namespace
} // namespace mapperd
