// cli_live_test.cpp - `pingwerk --ping` and `--traceroute` run inside
// namespace A against B behind the router R, beside iputils' ping.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <signal.h>
#include <sstream>
#include <string>
#include <vector>

#include "lab_network.h"

namespace {

using pingwerk::testing::LabNetwork;

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The mean of the "time=N ms" figures of iputils' ping.
double MeanIputilsTime(const std::string &output) {
    const std::regex time("time=([0-9.]+) ms");
    double sum = 0;
    int count = 0;
    for (std::sregex_iterator it(output.begin(), output.end(), time), end; it != end; ++it) {
        sum += std::stod((*it)[1]);
        ++count;
    }
    return count > 0 ? sum / count : -1;
}

class PingwerkLive : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string reason = LabNetwork::UnavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        lab = std::make_unique<LabNetwork>();
        ASSERT_TRUE(lab->ok());
    }
    int Pingwerk(const std::vector<std::string> &args, std::string &out) {
        std::vector<std::string> argv{PINGWERK_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return lab->RunInA(argv, &out);
    }
    std::unique_ptr<LabNetwork> lab;
};

class PingBothKinds : public PingwerkLive, public ::testing::WithParamInterface<bool> {};

TEST_P(PingBothKinds, FourRepliesFromBInTheTimesIputilsSees) {
    ASSERT_TRUE(lab->AllowDatagramSockets(GetParam()));
    std::string out;
    ASSERT_EQ(Pingwerk({"--ping", LabNetwork::kHostB}, out), 0) << out;
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    const std::regex reply("Reply from 10\\.77\\.2\\.2  ([0-9]+) ms");
    double sum = 0;
    for (const std::string &line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, reply)) << line;
        sum += std::stod(match[1]);
    }
    std::string iputils;
    ASSERT_EQ(lab->RunInA({"ping", "-n", "-c", "4", "-i", "0.2", LabNetwork::kHostB}, &iputils), 0) << iputils;
    const double theirs = MeanIputilsTime(iputils);
    ASSERT_GE(theirs, 0) << iputils;
    EXPECT_NEAR(sum / 4, theirs, 1.0) << iputils;
}

INSTANTIATE_TEST_SUITE_P(SocketKinds, PingBothKinds, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &kind) {
                             return kind.param ? std::string("Datagram") : std::string("Raw");
                         });

TEST_F(PingwerkLive, AnUnroutedAddressGetsNoReply) {
    std::string out;
    EXPECT_EQ(Pingwerk({"--ping", LabNetwork::kUnrouted, "--count", "2"}, out), 1);
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    for (const std::string &line : lines) {
        EXPECT_TRUE(line == "Destination net unreachable" || line == "Request timed out") << line;
    }
}

TEST_F(PingwerkLive, ATtlTooSmallExpiresInTransit) {
    std::string out;
    EXPECT_EQ(Pingwerk({"--ping", LabNetwork::kHostB, "--ttl", "1", "--count", "1"}, out), 1);
    EXPECT_EQ(out, "TTL expired in transit\n");
}

TEST_F(PingwerkLive, SizeAndCountAreSent) {
    std::string out;
    ASSERT_EQ(Pingwerk({"--ping", LabNetwork::kHostB, "--size", "2000", "--count", "1"}, out), 0);
    EXPECT_TRUE(std::regex_match(out, std::regex("Reply from 10\\.77\\.2\\.2  [0-9]+ ms\n"))) << out;
}

TEST_F(PingwerkLive, UnknownHostIsNotFound) {
    std::string out;
    EXPECT_EQ(Pingwerk({"--ping", "nowhere.invalid"}, out), 1);
    EXPECT_EQ(out, "Host name not found\n");
}

TEST_F(PingwerkLive, TracerouteNamesTheRouterThenReachesB) {
    std::string out;
    ASSERT_EQ(Pingwerk({"--traceroute", LabNetwork::kHostB}, out), 0) << out;
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(" 1\\.  +[0-9]+ : gw\\.lab \\(10\\.77\\.1\\.254\\)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(" 2\\.  +[0-9]+ : 10\\.77\\.2\\.2"))) << lines[1];
}

TEST_F(PingwerkLive, TracerouteToAnUnroutedNetworkEndsAtTheReport) {
    std::string out;
    EXPECT_EQ(Pingwerk({"--traceroute", LabNetwork::kUnrouted}, out), 1);
    EXPECT_TRUE(std::regex_match(out, std::regex(" 1\\.  +[0-9]+ : gw\\.lab \\(10\\.77\\.1\\.254\\)\n"))) << out;
}

// The records form: only record lines on standard output, each request, hop
// and probe with its replier, and the end line.
TEST_F(PingwerkLive, PingRecordsHaveALineARequestAndAnEnd) {
    std::string out;
    ASSERT_EQ(Pingwerk({"--ping", LabNetwork::kHostB, "--count", "2", "--records"}, out), 0) << out;
    EXPECT_TRUE(std::regex_match(out, std::regex("(echo 0 10\\.77\\.2\\.2 [0-9]+ 1\n){2}end 2\n"))) << out;
    out.clear();
    ASSERT_EQ(Pingwerk({"--ping", LabNetwork::kHostB, "--ttl", "1", "--count", "1", "--records"}, out), 1) << out;
    EXPECT_EQ(out, "echo 11013 0.0.0.0 0 0\nend 0\n");
}

TEST_F(PingwerkLive, TracerouteRecordsGiveEveryHopAndProbe) {
    std::string out;
    ASSERT_EQ(Pingwerk({"--traceroute", LabNetwork::kHostB, "--records"}, out), 0) << out;
    EXPECT_TRUE(std::regex_match(out, std::regex("hop 1\n(probe 1 [123] [0-9]+ 10\\.77\\.1\\.254\n){3}"
                                                 "hop 2\n(probe 2 [123] [0-9]+ 10\\.77\\.2\\.2\n){3}end 1\n")))
        << out;
    out.clear();
    EXPECT_EQ(Pingwerk({"--ping", "nowhere.invalid", "--records"}, out), 1);
    EXPECT_EQ(out, "pingwerk: Host name not found\n");
}

TEST_F(PingwerkLive, CtrlCEndsAPingAfterTheRequestInProgress) {
    zephrane::testing::TempDir dir;
    const std::string outPath = dir.path() + "/out.txt";
    zephrane::testing::ChildProcess child;
    const std::string command = std::string("exec ") + PINGWERK_PATH + " --ping " + LabNetwork::kHostB +
                                " --count 100 > " + outPath;
    ASSERT_TRUE(child.Start(lab->InA({"sh", "-c", command})));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(child.Stop(SIGINT, 3000), 0); // replies came
    std::ifstream in(outPath);
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    const size_t lines = Lines(out).size();
    EXPECT_GE(lines, 1u) << out;
    EXPECT_LE(lines, 3u) << out;
}

} // namespace
