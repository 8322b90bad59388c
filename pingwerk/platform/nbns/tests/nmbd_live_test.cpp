// nmbd_live_test.cpp - the name client against Samba's nmbd in a namespace
// of the test's own: the remote table as the page and the command line show
// it, the same names as nmblookup -A sees, the name cache, the local table
// of the server's machine, and the statuses when nobody answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "name_service_client.h"
#include "nbt_page.h"
#include "address.h"
#include "veth_lab.h"

namespace pingwerk::nbns {
namespace {

using zephrane::testing::ChildProcess;
using zephrane::testing::RunCommand;
using zephrane::testing::TempDir;
using pingwerk::testing::PingwerkProgram;
using pingwerk::testing::VethLab;

constexpr const char *kServer = "10.66.0.1";
constexpr const char *kClient = "10.66.0.2";
constexpr const char *kNobody = "10.66.0.3";

// A name as nmblookup and the node status list it: name, suffix, group.
using NameKey = std::tuple<std::string, int, bool>;

std::set<NameKey> KeysOf(const NodeStatus &status)
{
    std::set<NameKey> keys;
    for (const NodeName &n : status.names) {
        std::string name(n.name, 15);
        name.erase(name.find_last_not_of(' ') + 1);
        keys.insert({name, n.suffix, (n.flags & 0x8000) != 0});
    }
    return keys;
}

// Lines of nmblookup -A: "\tDESK7           <00> - <GROUP> B <ACTIVE>".
std::set<NameKey> KeysOf(const std::string &nmblookup)
{
    std::set<NameKey> keys;
    std::istringstream lines(nmblookup);
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find(" <");
        if (line.empty() || line[0] != '\t' || open == std::string::npos || line.size() < open + 5)
            continue;
        std::string name = line.substr(1, open - 1);
        name.erase(name.find_last_not_of(' ') + 1);
        keys.insert({name, std::stoi(line.substr(open + 2, 2), nullptr, 16), line.find("<GROUP>") != std::string::npos});
    }
    return keys;
}

class NmbdLiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skip_ = pingwerk::testing::LiveTestUnavailable({"nmbd", "nmblookup"});
        if (!skip_.empty())
            return;
        lab_ = std::make_unique<VethLab>("nbt", std::string(kServer) + "/24", std::string(kClient) + "/24");
        if (!lab_->error().empty()) {
            skip_ = lab_->error();
            return;
        }
        dir_ = std::make_unique<TempDir>();
        const std::string d = dir_->path();
        workstation_ = "ZW" + std::to_string(::getpid() % 100000000);
        workgroup_ = "ZG" + std::to_string(::getpid() % 100000000);
        for (const char *sub : {"lock", "state", "cache", "pid", "private", "ncalrpc", "log"})
            RunCommand({"mkdir", "-p", d + "/" + sub});
        const std::string common = "lock directory = " + d + "/lock\nstate directory = " + d +
                                   "/state\ncache directory = " + d + "/cache\npid directory = " + d +
                                   "/pid\nprivate dir = " + d + "/private\nncalrpc dir = " + d +
                                   "/ncalrpc\nlog file = " + d + "/log/%m.log\nbind interfaces only = yes\n";
        std::ofstream(d + "/server.conf") << "[global]\nworkgroup = " << workgroup_ << "\nnetbios name = "
                                          << workstation_ << "\ninterfaces = " << VethLab::kServerLink << "\n"
                                          << common;
        std::ofstream(d + "/client.conf") << "[global]\ninterfaces = " << VethLab::kClientLink << "\n" << common;
        nmbd_ = std::make_unique<ChildProcess>();
        if (!nmbd_->Start(lab_->InServer({"nmbd", "-F", "--no-process-group", "-s", d + "/server.conf"}))) {
            skip_ = "nmbd did not start";
            return;
        }
        // Names register after a few seconds: wait for the workgroup's browser name.
        lab_->client().Enter();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            NodeStatus status;
            if (QueryNodeStatus(ParseAddress(kServer), status, {.attempts = 1, .waitMs = 500}) == 0 &&
                KeysOf(status).count({workgroup_, 0x1E, true}))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        lab_->client().Leave();
        setenv("ZEPHRANE_NBT_CACHE", (d + "/nbt-names").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        if (nmbd_)
            nmbd_->Stop(SIGTERM, 5000);
        nmbd_.reset();
        lab_.reset();
        dir_.reset();
        unsetenv("ZEPHRANE_NBT_CACHE");
    }
    void SetUp() override
    {
        if (!skip_.empty())
            GTEST_SKIP() << skip_;
    }
    std::string Pingwerk(bool inServer, std::vector<std::string> args, int *exit = nullptr)
    {
        args.insert(args.begin(), PingwerkProgram());
        std::string output;
        const int code = RunCommand(inServer ? lab_->InServer(args) : lab_->InClient(args), &output, 20000);
        if (exit)
            *exit = code;
        return output;
    }
    std::vector<std::string> ExpectedRows() const
    {
        return {"\t0400\t" + workstation_ + "\tWorkstation name", "\t0400\t" + workstation_ + "\tMessenger service name",
                "\t0400\t" + workstation_ + "\tWINS Server service name", "\t8400\t" + workgroup_ + "\tDomain name",
                "\t8400\t" + workgroup_ + "\tBrowser server name"};
    }

    static inline std::string skip_;
    static inline std::unique_ptr<VethLab> lab_;
    static inline std::unique_ptr<TempDir> dir_;
    static inline std::unique_ptr<ChildProcess> nmbd_;
    static inline std::string workstation_, workgroup_;
};

TEST_F(NmbdLiveTest, RemoteTableHasTheNamesNmblookupSees)
{
    ASSERT_TRUE(lab_->client().Enter());
    NodeStatus status;
    ASSERT_EQ(QueryNodeStatus(ParseAddress(kServer), status), 0);
    lab_->client().Leave();
    std::string nmblookup;
    RunCommand(lab_->InClient({"nmblookup", "-s", dir_->path() + "/client.conf", "-A", kServer}), &nmblookup, 20000);
    // The server may become its workgroup's master browser in between and
    // add names: compare again once when the two differ.
    if (KeysOf(status) != KeysOf(nmblookup)) {
        lab_->client().Enter();
        QueryNodeStatus(ParseAddress(kServer), status);
        lab_->client().Leave();
    }
    EXPECT_EQ(KeysOf(status), KeysOf(nmblookup)) << nmblookup;

    ASSERT_TRUE(lab_->client().Enter());
    NbtPage page(SystemNameClient());
    EXPECT_FALSE(page.Choose(NAME_CLIENT_REMOTE_TABLE));
    page.Refresh(kServer);
    lab_->client().Leave();
    EXPECT_EQ(page.status(), "");
    for (const std::string &row : ExpectedRows())
        EXPECT_NE(std::find(page.rows().begin(), page.rows().end(), row), page.rows().end()) << row;
    EXPECT_TRUE(std::is_sorted(page.rows().begin(), page.rows().end()));
}

TEST_F(NmbdLiveTest, CommandLineTablesAndCache)
{
    int exit = -1;
    const std::string remote = Pingwerk(false, {"--nbt", kServer}, &exit);
    EXPECT_EQ(exit, 0) << remote;
    for (const std::string &row : ExpectedRows())
        EXPECT_NE(remote.find(row + "\n"), std::string::npos) << row << " in\n" << remote;

    // The names just learned are in the cache, with the address and the seconds left.
    const std::string cache = Pingwerk(false, {"--nbt", "cache"}, &exit);
    EXPECT_EQ(exit, 0) << cache;
    EXPECT_NE(cache.find("\t0400\t" + workstation_ + "\t" + kServer + "\t"), std::string::npos) << cache;
    EXPECT_NE(cache.find("\t8400\t" + workgroup_), std::string::npos) << cache;

    // The server's own machine lists the same table as its local one.
    const std::string local = Pingwerk(true, {"--nbt", "local"}, &exit);
    EXPECT_EQ(exit, 0) << local;
    for (const std::string &row : ExpectedRows())
        EXPECT_NE(local.find(row + "\n"), std::string::npos) << row << " in\n" << local;
}

TEST_F(NmbdLiveTest, StatusesWhenNobodyAnswers)
{
    struct Case {
        bool inServer;
        const char *what;
        const char *status;
    };
    const Case cases[] = {
        {false, "local", "Unable to connect to name client\n"}, // no name server on the client
        {false, kNobody, "No information for this computer\n"},
        {false, "", "Invalid IP number specified\n"},
    };
    for (const Case &c : cases) {
        int exit = -1;
        EXPECT_EQ(Pingwerk(c.inServer, {"--nbt", c.what}, &exit), c.status) << c.what;
        EXPECT_EQ(exit, 1) << c.what;
    }
}

} // namespace
} // namespace pingwerk::nbns
