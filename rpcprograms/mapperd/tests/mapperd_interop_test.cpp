// mapperd_interop_test.cpp - rpcinfo, a standard client of the port mapper
// protocol, against mapperd: the listing (which first tries versions 4 and 3
// over TCP) and pings over UDP and TCP.
#include <netinet/in.h>

#include <sstream>

#include "mapperd_fixture.h"

namespace mapperd::testing {
namespace {

using kvrpc::testing::RunCommand;

// The rows of `rpcinfo -p` as "program vers proto port" with single blanks.
std::vector<std::string> ListingRows(const std::string &output) {
    std::vector<std::string> rows;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string program, vers, proto, port;
        if (fields >> program >> vers >> proto >> port && program != "program") {
            rows.push_back(program + " " + vers + " " + proto + " " + port);
        }
    }
    return rows;
}

TEST_F(MapperdTest, RpcinfoListsTheMappings) {
    ASSERT_TRUE(StartMapperd(0));
    ASSERT_EQ(Call("udp", kvrpc::PMAPPROC_SET, {300000, 1, IPPROTO_UDP, 900}), 1u);
    std::string output;
    ASSERT_EQ(RunCommand({"rpcinfo", "-p", "127.0.0.1"}, &output), 0) << output;
    EXPECT_EQ(ListingRows(output),
              (std::vector<std::string>{"100000 2 tcp 111", "100000 2 udp 111", "300000 1 udp 900"}))
        << output;
    EXPECT_EQ(StopMapperd(), 1);
}

TEST_F(MapperdTest, RpcinfoPingsOverUdpAndTcp) {
    ASSERT_TRUE(StartMapperd(0));
    for (const std::string transport : {"udp", "tcp"}) {
        std::string output;
        EXPECT_EQ(RunCommand({"rpcinfo", "-T", transport, "127.0.0.1", "100000", "2"}, &output), 0) << output;
        EXPECT_NE(output.find("program 100000 version 2 ready and waiting"), std::string::npos) << output;
    }
    EXPECT_EQ(StopMapperd(), 1);
}

} // namespace
} // namespace mapperd::testing
