// trace_run_test.cpp - runs of the Traceroute worker against the scripted
// ICMP layer, and the page's handlers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_icmp.h"
#include "record_lines.h"
#include "wait_for.h"
#include "history.h"
#include "trace_page.h"
#include "temp_registry.h"
#include "trace_names.h"

namespace pingwerk {
namespace {

using testing::FakeIcmp;
using testing::kDestination;
using testing::kRouter;
using testing::ScriptedAnswer;
using testing::WaitFor;

ScriptedAnswer Expired(uint32_t rtt) { return ScriptedAnswer{1, IP_TTL_EXPIRED_TRANSIT, rtt, kRouter}; }
ScriptedAnswer Echo(uint32_t rtt) { return ScriptedAnswer{1, IP_SUCCESS, rtt}; }
ScriptedAnswer Lost() { return ScriptedAnswer{0, IP_REQ_TIMED_OUT, 3000}; }

class TraceRun : public ::testing::Test {
  protected:
    void SetUp() override {
        SetNameResolver(&testing::kLabNames);
        env.icmp = &icmp.api();
        env.pane = &pane;
        env.status = &status;
        job.destination = kDestination;
    }
    void TearDown() override { SetNameResolver(nullptr); }

    FakeIcmp icmp;
    OutputPane pane;
    StatusLine status;
    TraceEnvironment env;
    TraceJob job;
};

TEST_F(TraceRun, TwoHopsToTheDestination) {
    icmp.Script({Expired(1), Expired(2), Expired(3), Echo(2), Echo(2), Echo(5)});
    EXPECT_TRUE(RunTrace(job, env));
    EXPECT_EQ(pane.Text(), " 1.    2 : gw.lab (10.200.0.254)\r\n"
                           " 2.    3 : 10.200.1.2\r\n");
    const auto sent = icmp.Sent();
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].ttl, i / 3 + 1);
        EXPECT_EQ(sent[i].data, std::vector<uint8_t>(64, 0));
        EXPECT_EQ(sent[i].replySize, 132u);
        EXPECT_EQ(sent[i].timeout, 3000u);
    }
    EXPECT_EQ(icmp.OpenHandles(), 0);
}

TEST_F(TraceRun, AHopWithoutAnyReplyGoesOnToTheNext) {
    icmp.Script({Lost(), Lost(), Lost(), Echo(1), Echo(1), Echo(1)});
    EXPECT_TRUE(RunTrace(job, env));
    EXPECT_EQ(pane.Text(), " 1.    * : Request timed out\r\n"
                           " 2.    1 : 10.200.1.2\r\n");
}

TEST_F(TraceRun, EndsAfterThirtyOneHops) {
    icmp.Script(std::vector<ScriptedAnswer>(200, Expired(1)));
    EXPECT_FALSE(RunTrace(job, env));
    EXPECT_EQ(icmp.Sent().size(), 31u * 3);
    EXPECT_EQ(icmp.Sent().back().ttl, 31);
}

TEST_F(TraceRun, AnUnreachableReportEndsTheRunAfterItsHop) {
    icmp.Script({Expired(1), Expired(1), Expired(1), ScriptedAnswer{1, IP_DEST_HOST_UNREACHABLE, 1, kRouter},
                 ScriptedAnswer{1, IP_DEST_HOST_UNREACHABLE, 1, kRouter},
                 ScriptedAnswer{1, IP_DEST_HOST_UNREACHABLE, 1, kRouter}});
    EXPECT_FALSE(RunTrace(job, env));
    EXPECT_EQ(icmp.Sent().size(), 6u);
}

TEST_F(TraceRun, AProbeErrorWritesItsLineAndEndsTheRunAfterItsHop) {
    icmp.Script({ScriptedAnswer{0, IP_GENERAL_FAILURE, 0}, Expired(1), Expired(1), Expired(1)});
    EXPECT_FALSE(RunTrace(job, env));
    EXPECT_EQ(icmp.Sent().size(), 3u); // all three probes of the hop still go out
    // The failed probe adds nothing to the sum: (1 + 1) / 3.
    EXPECT_EQ(pane.Text(), " 1.     1. [unknown] - 10.200.1.2: General failure\r\n"
                           " 1.    0 : gw.lab (10.200.0.254)\r\n");
}

// The records form (pingwerk-echo --records): nothing on the pane, and the
// hop lines built from the records as the window builds them are those of
// the run itself, lost probes and failed ones included.
class TraceRecords : public TraceRun, public ::testing::WithParamInterface<std::vector<ScriptedAnswer>> {};

TEST_P(TraceRecords, BuildTheHopLinesOfTheRun) {
    icmp.Script(GetParam());
    const bool reached = RunTrace(job, env);
    const std::string own = pane.Text();

    pane.Clear();
    testing::RecordLines records;
    env.records = records.Sink();
    const std::vector<std::string> &lines = records.lines;
    icmp.Script(GetParam());
    EXPECT_EQ(RunTrace(job, env), reached);
    EXPECT_EQ(pane.Text(), "");
    OutputPane shown;
    HopLine line;
    for (const std::string &text : lines) {
        EchoRecord record;
        ASSERT_TRUE(ParseRecord(text, record)) << text;
        ShowHopRecord(shown, line, kDestination, record);
    }
    EXPECT_EQ(shown.Text(), own);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TraceRecords,
    ::testing::Values(std::vector<ScriptedAnswer>{Expired(1), Expired(2), Expired(3), Echo(2), Echo(2), Echo(5)},
                      std::vector<ScriptedAnswer>{Lost(), Expired(4), Lost(), Lost(), Lost(), Lost(), Echo(1)},
                      std::vector<ScriptedAnswer>{ScriptedAnswer{0, IP_GENERAL_FAILURE, 0}, Expired(1), Lost()},
                      std::vector<ScriptedAnswer>{Expired(1), Expired(1), Expired(1),
                                                  ScriptedAnswer{1, IP_DEST_HOST_UNREACHABLE, 1, kRouter}}));

TEST_F(TraceRun, CancelDuringHopFiveLetsItFinishAndStartsNoHopSix) {
    std::vector<ScriptedAnswer> answers(60, Expired(1));
    answers[13].during = [this] { job.cancel = 1; }; // hop 5, probe 2
    icmp.Script(answers);
    RunTrace(job, env);
    EXPECT_EQ(icmp.Sent().size(), 15u);
    EXPECT_EQ(pane.Text().find(" 6."), std::string::npos);
    EXPECT_NE(pane.Text().find(" 5.    1 : gw.lab"), std::string::npos);
}

TEST_F(TraceRun, EmptiesThePaneAndShowsItsProgress) {
    AppendOutput(pane, "old run");
    std::vector<std::string> shown;
    status.SetListener([](void *context, const std::string &text) {
        static_cast<std::vector<std::string> *>(context)->push_back(text);
    }, &shown);
    icmp.Script({Echo(1), Echo(1), Echo(1)});
    RunTrace(job, env);
    EXPECT_EQ(pane.Text().find("old run"), std::string::npos);
    EXPECT_EQ(shown, (std::vector<std::string>{"  Tracerouting 10.200.1.2...", "TCP/IP Utilities for Windows 95"}));
}

class TracePageTest : public zephrane::registry::testing::TempRegistry {
  protected:
    void SetUp() override {
        TempRegistry::SetUp();
        SetNameResolver(&testing::kLabNames);
        env.icmp = &icmp.api();
        env.pane = &pane;
        env.status = &status;
        page = std::make_unique<TracePage>(env);
        ASSERT_TRUE(page->Open());
        ASSERT_TRUE(WaitFor([this] { return page->WorkerWaiting(); }));
    }
    void TearDown() override {
        page.reset();
        SetNameResolver(nullptr);
        TempRegistry::TearDown();
    }
    FakeIcmp icmp;
    OutputPane pane;
    StatusLine status;
    TraceEnvironment env;
    std::unique_ptr<TracePage> page;
};

TEST_F(TracePageTest, StartRunsATraceAndTypedTextsJoinTheHistory) {
    icmp.Script({Echo(1), Echo(1), Echo(1)});
    ASSERT_TRUE(page->OnStart("10.200.1.2"));
    ASSERT_TRUE(WaitFor([this] { return icmp.Sent().size() == 3 && page->WorkerWaiting(); }));
    EXPECT_EQ(pane.Text(), " 1.    1 : 10.200.1.2\r\n");
    EXPECT_EQ(page->History(), std::vector<std::string>{"10.200.1.2"});
}

TEST_F(TracePageTest, ATextWithoutAnAddressDoesNothing) {
    AppendOutput(pane, "kept");
    EXPECT_FALSE(page->OnStart(""));
    EXPECT_FALSE(page->OnStart("nowhere.lab"));
    EXPECT_EQ(pane.Text(), "kept\r\n");
    EXPECT_TRUE(page->History().empty());
}

TEST_F(TracePageTest, CancelShowsItsTextUntilTheRunEnds) {
    std::vector<ScriptedAnswer> answers(60, Expired(1));
    answers[1].during = [this] {
        page->OnCancel();
        EXPECT_EQ(status.Text(), "  Cancelling traceroute...");
    };
    icmp.Script(answers);
    page->OnDestinationChosen();
    ASSERT_TRUE(page->OnStart("10.200.1.2"));
    ASSERT_TRUE(WaitFor([this] { return icmp.Sent().size() == 3 && page->WorkerWaiting(); }));
    EXPECT_EQ(status.Text(), "TCP/IP Utilities for Windows 95");
    EXPECT_TRUE(page->History().empty()); // chosen from the list
}

TEST_F(TracePageTest, ClosingDuringARunEndsItAndSavesTheHistory) {
    std::vector<ScriptedAnswer> answers(100, Expired(1));
    for (auto &answer : answers) {
        answer.during = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    }
    icmp.Script(answers);
    ASSERT_TRUE(page->OnStart("10.200.1.2"));
    ASSERT_TRUE(WaitFor([this] { return icmp.Sent().size() >= 2; }));
    page->Close();
    EXPECT_LT(icmp.Sent().size(), 93u);
    EXPECT_EQ(icmp.Sent().size() % 3, 0u); // the hop in progress finished
    std::vector<std::string> saved;
    LoadHistory(kTraceHistory, saved);
    EXPECT_EQ(saved, std::vector<std::string>{"10.200.1.2"});
}

} // namespace
} // namespace pingwerk
