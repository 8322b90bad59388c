// time_e2e_test.cpp - timeserver and timeclient with mapperd in a network
// namespace: registration on UDP and TCP, unregistering at the end, the time
// text in UTC, the failures the client reports, the server's error replies.
#include <netinet/in.h>

#include <ctime>
#include <regex>
#include <sstream>

#include "multi_address_host.h"
#include "raw_messages.h"
#include "sample_fixture.h"
#include "time_protocol.h"

namespace zephrane::timeprog {
namespace {

using kvrpc::testing::ChildProcess;
using kvrpc::testing::RunCommand;
using rpcsample::testing::ProgramPath;

class TimeEndToEndTest : public rpcsample::testing::SampleNetnsTest {
  protected:
    void StartTimeserver() {
        ASSERT_TRUE(StartServer(server_, "timeserver"));
        ASSERT_NE(WaitForPort(TIMEPROG, TIMEVERS, IPPROTO_UDP, true), 0);
        ASSERT_NE(WaitForPort(TIMEPROG, TIMEVERS, IPPROTO_TCP, true), 0);
    }
    ChildProcess server_;
};

TEST_F(TimeEndToEndTest, ServesUntilSignalWithAndWithoutWindow) {
    for (const bool windowed : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM}) {
            ExpectServesUntilSignal("timeserver", TIMEPROG, TIMEVERS, windowed, signal);
        }
    }
}

TEST_F(TimeEndToEndTest, PingsOverUdpAndTcp) {
    StartTimeserver();
    for (const std::string transport : {"udp", "tcp"}) {
        std::string ping;
        EXPECT_EQ(RunCommand({"rpcinfo", "-T", transport, "127.0.0.1", "700000", "2"}, &ping), 0) << ping;
        EXPECT_NE(ping.find("program 700000 version 2 ready and waiting"), std::string::npos) << ping;
    }
}

TEST_F(TimeEndToEndTest, EveryAddressOfAHostWithSeveralAnswers) {
    using kvrpc::testing::MultiAddressHost;
    MultiAddressHost host(*netns_);
    ASSERT_TRUE(host.ok());
    StartTimeserver();
    for (const auto &address : host.addresses()) {
        SCOPED_TRACE(address.address);
        for (const std::string transport : {"udp", "tcp"}) {
            const auto ping =
                Run(MultiAddressHost::AskedFrom(address, {"rpcinfo", "-T", transport, address.address, "700000", "2"}));
            EXPECT_EQ(ping.exitCode, 0) << transport << ": " << ping.out << ping.err;
        }
        const auto query = Run(MultiAddressHost::AskedFrom(address, {ProgramPath("timeclient"), "--host", address.address}));
        EXPECT_EQ(query.exitCode, 0) << query.err;
        EXPECT_EQ(query.out.rfind("Time on " + address.address + " is ", 0), 0u) << query.out;
    }
}

TEST_F(TimeEndToEndTest, ServerWithoutPortMapperReportsAndEnds) {
    ExpectFailsWithoutPortMapper("timeserver", "unable to register (TIMEPROG, TIMEVERS, udp).\n");
}

TEST_F(TimeEndToEndTest, ErrorBoxEndsOnSignals) {
    ExpectErrorBoxEndsOnSignals("timeserver", "unable to register (TIMEPROG, TIMEVERS, udp).\n");
}

TEST_F(TimeEndToEndTest, ClientPrintsTheServersUtcTime) {
    StartTimeserver();
    const std::time_t before = std::time(nullptr);
    const auto run = Run({ProgramPath("timeclient"), "--host", "127.0.0.1"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(run.out, parts,
                                 std::regex("Time on 127\\.0\\.0\\.1 is (\\d\\d):(\\d\\d):(\\d\\d) -- "
                                            "(\\d\\d)/(\\d\\d)/(\\d{4})\n")))
        << run.out;
    // Hour, minute, second, then month, day, year: read back as a UTC time.
    std::tm utc{};
    utc.tm_hour = std::stoi(parts[1]);
    utc.tm_min = std::stoi(parts[2]);
    utc.tm_sec = std::stoi(parts[3]);
    utc.tm_mon = std::stoi(parts[4]) - 1;
    utc.tm_mday = std::stoi(parts[5]);
    utc.tm_year = std::stoi(parts[6]) - 1900;
    const std::time_t shown = ::timegm(&utc);
    EXPECT_GE(shown, before - 1);
    EXPECT_LE(shown, after + 1);
}

TEST_F(TimeEndToEndTest, ClientFailures) {
    const struct {
        std::string host;
        std::string message;
    } cases[] = {
        {"127.0.0.1", "RPC FAILED \n"},             // a port mapper, but no TIME server
        {"192.0.2.1", "RPC FAILED \n"},             // no route from the namespace: no port mapper
        {"no.such.host.invalid", "Client Creation Failed\n"},
        {"", "No host specified\n"},
    };
    for (const auto &c : cases) {
        const auto run = Run({ProgramPath("timeclient"), "--host", c.host});
        EXPECT_EQ(run.exitCode, 1) << c.host;
        EXPECT_EQ(run.err, c.message) << c.host;
        EXPECT_EQ(run.out, "") << c.host;
    }
}

TEST_F(TimeEndToEndTest, ServerRepliesToNullUnknownProcedureAndTime) {
    StartTimeserver();
    const kvrpc::u_short port = WaitForPort(TIMEPROG, TIMEVERS, IPPROTO_UDP, true);
    auto call = [port](uint32_t procedure, std::initializer_list<uint32_t> arguments) {
        std::vector<uint8_t> message = kvrpc::testing::Words({0x77, 0, 2, TIMEPROG, TIMEVERS, procedure, 0, 0, 0, 0});
        const auto body = kvrpc::testing::Words(arguments);
        message.insert(message.end(), body.begin(), body.end());
        return kvrpc::testing::ExchangeDatagram(port, message, 3000);
    };
    EXPECT_EQ(call(TIMEPROC_NULL, {}), (std::vector<uint32_t>{0x77, 1, 0, 0, 0, 0}));
    EXPECT_EQ(call(2, {}), (std::vector<uint32_t>{0x77, 1, 0, 0, 0, 3})); // PROC_UNAVAIL
    const auto time = call(TIMEPROC_GET, {});
    ASSERT_EQ(time.size(), 6u + 8u);
    EXPECT_EQ(time[5], 0u); // SUCCESS
    const TimeOfDay now = UtcTimeOfDayNow();
    EXPECT_EQ(time[6], now.year);
    EXPECT_LE(time[13], 999u); // milliseconds
    EXPECT_LE(time[8], 6u);    // day of the week
    EXPECT_TRUE(server_.Running());
}

} // namespace
} // namespace zephrane::timeprog
