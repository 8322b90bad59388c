// dirlist_e2e_test.cpp - dlserver and dlclient with mapperd in a network
// namespace: registration on UDP and TCP, unregistering at the end, queries
// over both transports from the command line, the server's replies to a
// count of 0, to unknown procedures and to arguments it cannot decode.
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <fstream>
#include <sstream>

#include "dirlist_protocol.h"
#include "dirlist_service.h"
#include "multi_address_host.h"
#include "raw_messages.h"
#include "sample_fixture.h"

namespace zephrane::dirlist {
namespace {

using kvrpc::testing::ChildProcess;
using kvrpc::testing::RunCommand;
using rpcsample::testing::ProgramPath;

class DirlistEndToEndTest : public rpcsample::testing::SampleNetnsTest {
  protected:
    void StartDlserver() {
        ASSERT_TRUE(StartServer(server_, "dlserver"));
        ASSERT_NE(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, true), 0);
        ASSERT_NE(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_TCP, true), 0);
    }
    // Ten files file0.txt .. file9.txt of 0, 10, ... 90 bytes, and one other.
    std::string MakeTenFiles() {
        const std::string folder = TempPath() + "/ten";
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (int i = 0; i < 10; ++i) {
            std::ofstream(folder + "/file" + std::to_string(i) + ".txt") << std::string(static_cast<size_t>(i) * 10, 'x');
        }
        std::ofstream(folder + "/other.dat") << "1234";
        return folder;
    }
    static std::vector<std::string> Lines(const std::string &text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    ChildProcess server_;
};

TEST_F(DirlistEndToEndTest, ServesUntilSignalWithAndWithoutWindow) {
    for (const bool windowed : {false, true}) {
        for (const int signal : {SIGTERM, SIGINT}) {
            ExpectServesUntilSignal("dlserver", DIRLIST_PROG, DIRLIST_VERS, windowed, signal);
        }
    }
}

TEST_F(DirlistEndToEndTest, ServerWithoutPortMapperReportsAndEnds) {
    ExpectFailsWithoutPortMapper("dlserver", "unable to register (DIRLIST_PROG, DIRLIST_VERS, udp).\n");
}

TEST_F(DirlistEndToEndTest, ErrorBoxEndsOnSignals) {
    ExpectErrorBoxEndsOnSignals("dlserver", "unable to register (DIRLIST_PROG, DIRLIST_VERS, udp).\n");
}

TEST_F(DirlistEndToEndTest, QuitRightAfterStartLeavesNothingRegistered) {
    // Quit may come while the server thread is still registering: the
    // registration must not land after Quit's unregister.
    for (int round = 0; round < 20; ++round) {
        rpcsample::ServerThread server(DirlistProgram(), nullptr);
        ASSERT_TRUE(server.Start());
        if (round % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        }
        server.Stop();
        EXPECT_EQ(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, false, 0), 0) << round;
        EXPECT_EQ(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_TCP, false, 0), 0) << round;
    }
}

TEST_F(DirlistEndToEndTest, StaleEntryIsReplacedAtStart) {
    // A server that died without unregistering left its ports behind.
    ASSERT_TRUE(kvrpc::pmap_set(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, 9));
    StartDlserver();
    EXPECT_NE(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, true), 9);
    const auto run = Run({ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", TempPath()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(DirlistEndToEndTest, AnEndingServerLeavesTheRegistrationOfTheOneThatReplacedIt) {
    const std::string folder = MakeTenFiles();
    StartDlserver();
    const kvrpc::u_short firstUdp = WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, true);
    // A second server replaces the first one's entries with its own.
    ChildProcess second;
    ASSERT_TRUE(StartServer(second, "dlserver"));
    kvrpc::u_short secondUdp = 0;
    for (int i = 0; i < 500 && (secondUdp == 0 || secondUdp == firstUdp); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        secondUdp = WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, true, 0);
    }
    ASSERT_NE(secondUdp, firstUdp);
    ASSERT_NE(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_TCP, true), 0);
    const kvrpc::u_short secondTcp = WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_TCP, true);

    EXPECT_EQ(server_.Stop(SIGTERM, 20000), 0);
    EXPECT_EQ(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, true, 0), secondUdp);
    EXPECT_EQ(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_TCP, true, 0), secondTcp);
    for (const std::vector<std::string> &transport : {std::vector<std::string>{}, std::vector<std::string>{"--tcp"}}) {
        std::vector<std::string> argv{ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", folder + "/other.dat"};
        argv.insert(argv.end(), transport.begin(), transport.end());
        const auto run = Run(argv);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "other.dat\t4\n");
    }
    // The server that holds the entries still takes them back.
    EXPECT_EQ(second.Stop(SIGTERM, 20000), 0);
    EXPECT_EQ(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, false, 0), 0);
    EXPECT_EQ(WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_TCP, false, 0), 0);
}

TEST_F(DirlistEndToEndTest, CountThreeOfTenOverUdpAndTcp) {
    const std::string folder = MakeTenFiles();
    StartDlserver();
    const auto all = Run({ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", folder + "/*.txt", "--count", "100"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const auto allLines = Lines(all.out);
    ASSERT_EQ(allLines.size(), 10u) << all.out;
    for (const std::string &line : allLines) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(line.substr(tab + 1), std::to_string((line[4] - '0') * 10)) << line;
    }
    for (const std::vector<std::string> &transport : {std::vector<std::string>{}, std::vector<std::string>{"--tcp"}}) {
        std::vector<std::string> argv{ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", folder + "/*.txt",
                                      "--count", "3"};
        argv.insert(argv.end(), transport.begin(), transport.end());
        const auto three = Run(argv);
        EXPECT_EQ(three.exitCode, 0) << three.err;
        EXPECT_EQ(Lines(three.out), std::vector<std::string>(allLines.begin(), allLines.begin() + 3));
    }
}

TEST_F(DirlistEndToEndTest, NoMatchIsAnEmptyListingNotAnError) {
    const std::string folder = MakeTenFiles();
    StartDlserver();
    for (const std::string &path : {folder + "/*.none", folder + "/a/*/b", std::string("/no/such/place")}) {
        const auto run = Run({ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", path, "--count", "5"});
        EXPECT_EQ(run.exitCode, 0) << path << ": " << run.err;
        EXPECT_EQ(run.out, "") << path;
    }
}

TEST_F(DirlistEndToEndTest, ControlsInNamesReachTheTerminalEscaped) {
    const std::string folder = TempPath() + "/hostile";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::ofstream(folder + "/\x1B[2J\x1B]0;owned\x07") << "";
    std::ofstream(folder + "/\xC2\x9B" "31m") << "";
    std::ofstream(folder + "/\xE2\x80\xAE" "fdp.exe") << "";
    std::ofstream(folder + "/two\nlines") << "";
    StartDlserver();
    for (const char *locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        auto run = Run({"env", std::string("LC_ALL=") + locale, ProgramPath("dlclient"), "--host", "127.0.0.1",
                        "--path", folder + "/*", "--count", "10"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> lines = Lines(run.out);
        std::sort(lines.begin(), lines.end());
        const bool utf8 = std::string(locale) == "C.UTF-8";
        std::vector<std::string> expected{"\\x1B[2J\\x1B]0;owned\\x07\t0",
                                          utf8 ? "\\u009B31m\t0" : "\xC2\\x9B31m\t0",
                                          utf8 ? "\\u202Efdp.exe\t0" : "\xE2\\x80\xAE" "fdp.exe\t0",
                                          "two\\x0Alines\t0"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(DirlistEndToEndTest, ClientMessages) {
    const auto noServer = Run({ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", "/tmp"});
    EXPECT_EQ(noServer.exitCode, 1);
    EXPECT_EQ(noServer.err, "Client create failed!\n");
    const auto badCount = Run({ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", "/tmp", "--count", "0"});
    EXPECT_EQ(badCount.exitCode, 1);
    EXPECT_NE(badCount.err.find("Invalid data!\n"), std::string::npos) << badCount.err;
    EXPECT_EQ(badCount.out, "");
}

// rpcinfo and dlclient, over UDP and TCP, at every address of the host,
// each asked from where it is reachable.
void ExpectEveryAddressAnswers(const kvrpc::testing::MultiAddressHost &host, const std::string &folder,
                               const std::function<rpcsample::testing::ProgramRun(const std::vector<std::string> &)> &run) {
    using kvrpc::testing::MultiAddressHost;
    for (const auto &address : host.addresses()) {
        SCOPED_TRACE(address.address);
        const auto listing = run(MultiAddressHost::AskedFrom(address, {"rpcinfo", "-p", address.address}));
        EXPECT_EQ(listing.exitCode, 0) << listing.err;
        EXPECT_NE(listing.out.find("700001    1   udp"), std::string::npos) << listing.out;
        EXPECT_NE(listing.out.find("700001    1   tcp"), std::string::npos) << listing.out;
        for (const std::string transport : {"udp", "tcp"}) {
            const auto ping =
                run(MultiAddressHost::AskedFrom(address, {"rpcinfo", "-T", transport, address.address, "700001", "1"}));
            EXPECT_EQ(ping.exitCode, 0) << transport << ": " << ping.out << ping.err;
            std::vector<std::string> argv{ProgramPath("dlclient"), "--host", address.address, "--path",
                                          folder + "/file3.txt"};
            if (transport == "tcp") argv.push_back("--tcp");
            const auto query = run(MultiAddressHost::AskedFrom(address, argv));
            EXPECT_EQ(query.exitCode, 0) << transport << ": " << query.err;
            EXPECT_EQ(query.out, "file3.txt\t30\n") << transport;
        }
    }
}

TEST_F(DirlistEndToEndTest, EveryAddressOfAHostWithSeveralAnswers) {
    kvrpc::testing::MultiAddressHost host(*netns_);
    ASSERT_TRUE(host.ok());
    const std::string folder = MakeTenFiles();
    StartDlserver();
    ExpectEveryAddressAnswers(host, folder, [this](const std::vector<std::string> &argv) { return Run(argv, 60000); });
}

TEST_F(DirlistEndToEndTest, EveryAddressAnswersWithRpcbindAsThePortMapper) {
    kvrpc::testing::MultiAddressHost host(*netns_);
    ASSERT_TRUE(host.ok());
    ASSERT_EQ(mapperd_.Stop(SIGTERM, 20000), 1);
    ChildProcess rpcbind;
    ASSERT_TRUE(kvrpc::testing::StartRpcbind(rpcbind)) << "rpcbind did not come up";
    const std::string folder = MakeTenFiles();
    StartDlserver();
    ExpectEveryAddressAnswers(host, folder, [this](const std::vector<std::string> &argv) { return Run(argv, 60000); });
    server_.Stop(SIGTERM);
    rpcbind.Stop(SIGTERM);
}

// A DIRLIST call with hand-made arguments, straight to the server's UDP port.
std::vector<uint32_t> RawCall(kvrpc::u_short port, uint32_t procedure, const std::vector<uint8_t> &arguments) {
    std::vector<uint8_t> call = kvrpc::testing::Words({0x1234, 0, 2, DIRLIST_PROG, DIRLIST_VERS, procedure, 0, 0, 0, 0});
    call.insert(call.end(), arguments.begin(), arguments.end());
    return kvrpc::testing::ExchangeDatagram(port, call, 3000);
}

TEST_F(DirlistEndToEndTest, ServerRepliesToCountZeroUnknownProcedureAndGarbage) {
    const std::string folder = MakeTenFiles();
    StartDlserver();
    const kvrpc::u_short port = WaitForPort(DIRLIST_PROG, DIRLIST_VERS, IPPROTO_UDP, true);

    // Count 0 reaches the server only from outside the client's validation.
    {
        kvrpc::CLIENT *client = kvrpc::clnt_create("127.0.0.1", DIRLIST_PROG, DIRLIST_VERS, "udp");
        ASSERT_NE(client, nullptr);
        std::string pattern = folder + "/*.txt";
        Query query{0, pattern.data()};
        Listing listing{};
        ASSERT_EQ(kvrpc::clnt_call(client, DIRLIST_LIST, kXdrQuery, &query, kXdrListing, &listing, timeval{5, 0}),
                  kvrpc::RPC_SUCCESS);
        ASSERT_NE(listing.first, nullptr);
        EXPECT_EQ(listing.first->next, nullptr);
        EXPECT_EQ(listing.status, 0);
        kvrpc::xdr_free(kXdrListing, &listing);
        kvrpc::clnt_destroy(client);
    }

    // Accepted replies: xid, REPLY, MSG_ACCEPTED, AUTH_NONE verifier, then the status.
    const auto null = RawCall(port, DIRLIST_NULL, {});
    EXPECT_EQ(null, (std::vector<uint32_t>{0x1234, 1, 0, 0, 0, 0}));
    const auto unknown = RawCall(port, 7, {});
    EXPECT_EQ(unknown, (std::vector<uint32_t>{0x1234, 1, 0, 0, 0, 3})); // PROC_UNAVAIL
    for (const auto &garbage : {kvrpc::testing::Words({1, 300}), kvrpc::testing::Words({1}),
                                kvrpc::testing::Words({1, 0xFFFFFFFF, 0}), std::vector<uint8_t>{}}) {
        EXPECT_EQ(RawCall(port, DIRLIST_LIST, garbage), (std::vector<uint32_t>{0x1234, 1, 0, 0, 0, 4})); // GARBAGE_ARGS
    }
    // And it goes on serving.
    const auto after = Run({ProgramPath("dlclient"), "--host", "127.0.0.1", "--path", folder + "/other.dat"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, "other.dat\t4\n");
    EXPECT_TRUE(server_.Running());
}

} // namespace
} // namespace zephrane::dirlist
