// mapperd_owner_test.cpp - who may change the table: entries carry the user
// that SET them (known for callers on this machine), UNSET takes only the
// caller's own (root's any), and the port mapper's own entries stay whoever
// asks; reading stays open to all, also through libtirpc and rpcinfo.
#include <netinet/in.h>

#include "mapperd_fixture.h"
#include "tirpc_client.h"

namespace mapperd::testing {
namespace {

using kvrpc::PMAPPROC_GETPORT;
using kvrpc::PMAPPROC_SET;
using kvrpc::PMAPPROC_UNSET;
using kvrpc::testing::RunAsUser;

constexpr kvrpc::u_int kTcp = IPPROTO_TCP;
constexpr kvrpc::u_int kUdp = IPPROTO_UDP;
constexpr uid_t kAlice = 65534; // nobody
constexpr uid_t kBob = 65533;
const std::vector<std::string> kOwnEntries = {"100000/2/6/111", "100000/2/17/111"};

// A port mapper call made by another user; its result word, or 255 when the call failed.
int CallAs(uid_t uid, const std::string &proto, kvrpc::u_int proc, kvrpc::pmap mapping) {
    return RunAsUser(uid, [&] {
        const uint32_t result = MapperdTest::Call(proto, proc, mapping);
        return result > 254 ? 255 : static_cast<int>(result);
    });
}

TEST_F(MapperdTest, NobodyRemovesOrReplacesThePortMapperOwnEntries) {
    ASSERT_TRUE(StartMapperd(0));
    for (const std::string proto : {"udp", "tcp"}) {
        EXPECT_EQ(Call(proto, PMAPPROC_UNSET, {kvrpc::PMAPPROG, kvrpc::PMAPVERS, 0, 0}), 0u) << "root, " << proto;
        EXPECT_EQ(CallAs(kAlice, proto, PMAPPROC_UNSET, {kvrpc::PMAPPROG, kvrpc::PMAPVERS, 0, 0}), 0)
            << "a user, " << proto;
        EXPECT_EQ(Call(proto, PMAPPROC_SET, {kvrpc::PMAPPROG, kvrpc::PMAPVERS, kUdp, 4444}), 0u) << proto;
        EXPECT_EQ(Call(proto, PMAPPROC_SET, {kvrpc::PMAPPROG, kvrpc::PMAPVERS, kTcp, 4444}), 0u) << proto;
    }
    // The request of the flood that found it: a GETPORT whose procedure byte became 2.
    const auto unset = Words({9, 0, 2, kvrpc::PMAPPROG, 2, PMAPPROC_UNSET, 0, 0, 0, 0, 100000, 2, kUdp, 0});
    EXPECT_EQ(ExchangeDatagram(kvrpc::PMAPPORT, unset, 5000), (std::vector<uint32_t>{9, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Dump("udp"), kOwnEntries);
    EXPECT_EQ(Call("udp", PMAPPROC_GETPORT, {kvrpc::PMAPPROG, kvrpc::PMAPVERS, kUdp, 0}), 111u);
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, UnsetTakesOnlyTheCallerOwnEntriesAndRootAny) {
    ASSERT_TRUE(StartMapperd(0));
    struct Step {
        const char *what;
        uid_t uid;
        const char *proto;
        kvrpc::u_int proc;
        kvrpc::pmap mapping;
        int result;
    };
    const std::vector<Step> steps = {
        {"alice sets UDP", kAlice, "udp", PMAPPROC_SET, {300000, 1, kUdp, 900}, 1},
        {"alice sets TCP over TCP", kAlice, "tcp", PMAPPROC_SET, {300000, 1, kTcp, 901}, 1},
        {"bob sets version 2", kBob, "udp", PMAPPROC_SET, {300000, 2, kUdp, 902}, 1},
        {"bob cannot unset alice's", kBob, "udp", PMAPPROC_UNSET, {300000, 1, 0, 0}, 0},
        {"nor over TCP", kBob, "tcp", PMAPPROC_UNSET, {300000, 1, 0, 0}, 0},
        {"alice's UDP stays", 0, "udp", PMAPPROC_GETPORT, {300000, 1, kUdp, 0}, 900},
        {"bob cannot take her port either", kBob, "udp", PMAPPROC_SET, {300000, 1, kUdp, 999}, 0},
        {"alice cannot unset bob's", kAlice, "tcp", PMAPPROC_UNSET, {300000, 2, 0, 0}, 0},
        {"alice unsets hers, both protocols", kAlice, "tcp", PMAPPROC_UNSET, {300000, 1, 0, 0}, 1},
        {"gone", 0, "udp", PMAPPROC_GETPORT, {300000, 1, kTcp, 0}, 0},
        {"root unsets bob's", 0, "udp", PMAPPROC_UNSET, {300000, 2, 0, 0}, 1},
    };
    for (const Step &s : steps) {
        const int result = s.uid == 0 ? static_cast<int>(Call(s.proto, s.proc, s.mapping))
                                      : CallAs(s.uid, s.proto, s.proc, s.mapping);
        EXPECT_EQ(result, s.result) << s.what;
    }
    EXPECT_EQ(Dump("tcp"), kOwnEntries);
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, OtherUsersStillReadEveryEntry) {
    // Owners change who may remove, never who may read: libtirpc's port
    // mapper calls (version 2 over IPv4) and rpcinfo, run by another user.
    ASSERT_TRUE(StartMapperd(0));
    ASSERT_EQ(CallAs(kAlice, "udp", PMAPPROC_SET, {300000, 1, kUdp, 900}), 1);
    ASSERT_EQ(CallAs(kAlice, "tcp", PMAPPROC_SET, {300000, 1, kTcp, 901}), 1);
    EXPECT_EQ(RunAsUser(kBob, [] { return tirpc::GetPort(300000, 1, IPPROTO_TCP) == 901 ? 0 : 1; }), 0);
    EXPECT_EQ(RunAsUser(kBob, [] {
                  return tirpc::Maps() == std::vector<std::string>{"100000/2/6/111", "100000/2/17/111",
                                                                   "300000/1/17/900", "300000/1/6/901"}
                             ? 0
                             : 1;
              }),
              0);
    std::string output;
    EXPECT_EQ(kvrpc::testing::RunCommand({"setpriv", "--reuid=65533", "--regid=65533", "--clear-groups", "rpcinfo",
                                          "-p", "127.0.0.1"},
                                         &output),
              0)
        << output;
    EXPECT_NE(output.find("300000    1   tcp    901"), std::string::npos) << output;
    EXPECT_EQ(StopMapperd(), 1);
}

} // namespace
} // namespace mapperd::testing
