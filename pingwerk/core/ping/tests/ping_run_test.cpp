// ping_run_test.cpp - one run of the Ping worker: pacing, counts, Stop,
// changes during the run, and the status text.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "fake_icmp.h"
#include "record_lines.h"
#include "ping.h"

namespace pingwerk {
namespace {

using testing::FakeIcmp;
using testing::ScriptedAnswer;

constexpr uint32_t kHostB = 0x0200C80Au; // 10.200.0.2

// Records the pauses instead of sleeping.
struct PauseLog {
    std::vector<uint32_t> pauses;
    static void Pause(void *context, uint32_t ms, const PingJob &) {
        static_cast<PauseLog *>(context)->pauses.push_back(ms);
    }
};

class PingRun : public ::testing::Test {
  protected:
    PingRun() {
        env.icmp = &icmp.api();
        env.pane = &pane;
        env.status = &status;
        env.pacer = Pacer{&log, PauseLog::Pause};
        env.view = RunView{this, [](void *context, bool running) {
                               static_cast<PingRun *>(context)->runningReports.push_back(running);
                           }};
        job.destination = kHostB;
    }
    FakeIcmp icmp;
    OutputPane pane;
    StatusLine status;
    PauseLog log;
    PingEnvironment env;
    PingJob job;
    std::vector<bool> runningReports;
};

TEST_F(PingRun, PacesTheRequestsOneIntervalApartAndNotAfterTheLast) {
    icmp.Script({ScriptedAnswer{1, IP_SUCCESS, 300}, ScriptedAnswer{1, IP_SUCCESS, 100},
                 ScriptedAnswer{0, IP_REQ_TIMED_OUT, 1000}, ScriptedAnswer{1, IP_SUCCESS, 50}});
    EXPECT_EQ(RunPing(job, env), 3);
    EXPECT_EQ(icmp.Sent().size(), 4u);
    // 300 ms then 700 ms; a time-out used the whole interval; none after the last.
    EXPECT_EQ(log.pauses, (std::vector<uint32_t>{700, 900}));
    EXPECT_EQ(pane.Text(), "Reply from 10.200.0.2  300 ms\r\n"
                           "Reply from 10.200.0.2  100 ms\r\n"
                           "Request timed out\r\n"
                           "Reply from 10.200.0.2  50 ms\r\n");
    EXPECT_EQ(icmp.OpenHandles(), 0);
    EXPECT_EQ(runningReports, (std::vector<bool>{true, false}));
}

TEST_F(PingRun, EachRequestWaitsOneIntervalForItsReply) {
    job.count = 2;
    RunPing(job, env);
    for (const auto &request : icmp.Sent()) {
        EXPECT_EQ(request.timeout, 1000u);
        EXPECT_EQ(request.destination, kHostB);
    }
}

TEST_F(PingRun, StopDuringUntilStoppedEndsAfterTheRequestInProgress) {
    job.count = kUntilStopped;
    std::vector<ScriptedAnswer> answers(10, ScriptedAnswer{1, IP_SUCCESS, 1});
    answers[4].during = [this] { job.stop = 1; };
    icmp.Script(answers);
    EXPECT_EQ(RunPing(job, env), 5);
    EXPECT_EQ(icmp.Sent().size(), 5u);
    EXPECT_EQ(log.pauses.size(), 5u);
}

TEST_F(PingRun, ChoosingOneDuringARunEndsItAfterTheRequestInProgress) {
    job.count = kUntilStopped;
    std::vector<ScriptedAnswer> answers(10, ScriptedAnswer{1, IP_SUCCESS, 1});
    answers[2].during = [this] { job.count = 1; };
    icmp.Script(answers);
    RunPing(job, env);
    EXPECT_EQ(icmp.Sent().size(), 3u);
}

TEST_F(PingRun, ANewBufferSizeTakesEffectAtTheNextRequest) {
    job.count = 3;
    std::vector<ScriptedAnswer> answers(3, ScriptedAnswer{1, IP_SUCCESS, 1});
    answers[0].during = [this] { job.bufferSize = 64; };
    icmp.Script(answers);
    RunPing(job, env);
    ASSERT_EQ(icmp.Sent().size(), 3u);
    EXPECT_EQ(icmp.Sent()[0].data.size(), 20u);
    EXPECT_EQ(icmp.Sent()[1].data.size(), 64u);
    EXPECT_EQ(icmp.Sent()[2].data.size(), 64u);
}

TEST_F(PingRun, CountZeroSendsNothingAndAStopFromBeforeIsForgotten) {
    job.count = 0;
    RunPing(job, env);
    EXPECT_TRUE(icmp.Sent().empty());
    job.count = 1;
    job.stop = 1; // left over from the run before
    RunPing(job, env);
    EXPECT_EQ(icmp.Sent().size(), 1u);
}

TEST_F(PingRun, ShowsItsProgressTextAndGivesPartZeroBackAtTheEnd) {
    std::vector<std::string> shown;
    status.SetListener([](void *context, const std::string &text) {
        static_cast<std::vector<std::string> *>(context)->push_back(text);
    }, &shown);
    job.count = 1;
    RunPing(job, env);
    EXPECT_EQ(shown, (std::vector<std::string>{"  Pinging 10.200.0.2...", "TCP/IP Utilities for Windows 95"}));
}

// The records form (pingwerk-echo --records): nothing on the pane, one echo
// record per request, and the lines the window shows from those records
// are the lines of the run itself.
TEST_F(PingRun, RecordsCarryEveryLineOfTheRun) {
    const std::vector<ScriptedAnswer> answers{
        ScriptedAnswer{1, IP_SUCCESS, 30}, ScriptedAnswer{0, IP_REQ_TIMED_OUT, 1000},
        ScriptedAnswer{1, IP_DEST_HOST_UNREACHABLE, 2, 0x0100C80Au},
        ScriptedAnswer{1, IP_SUCCESS, 4, 0, true}, ScriptedAnswer{0, kIcmpSocketsNotAllowed, 0}};
    job.count = static_cast<int>(answers.size());
    icmp.Script(answers);
    EXPECT_EQ(RunPing(job, env), 1);
    const std::string own = pane.Text();

    pane.Clear();
    testing::RecordLines records;
    env.records = records.Sink();
    const std::vector<std::string> &lines = records.lines;
    icmp.Script(answers);
    EXPECT_EQ(RunPing(job, env), 1);
    EXPECT_EQ(pane.Text(), "");
    EXPECT_EQ(lines, (std::vector<std::string>{"echo 0 10.200.0.2 30 1", "echo 11010 0.0.0.0 1000 0",
                                               "echo 11003 0.0.0.0 2 0", "echo 0 10.200.0.2 4 0",
                                               "echo 536879105 0.0.0.0 0 0"}));
    OutputPane shown;
    for (const std::string &line : lines) {
        EchoRecord record;
        ASSERT_TRUE(ParseRecord(line, record)) << line;
        AppendEchoLine(shown, record);
    }
    EXPECT_EQ(shown.Text(), own);
}

} // namespace
} // namespace pingwerk
