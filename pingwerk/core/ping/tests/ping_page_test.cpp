// ping_page_test.cpp - the Ping page's handlers and its worker thread, as the
// window drives them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_icmp.h"
#include "wait_for.h"
#include "address.h"
#include "history.h"
#include "ping_page.h"
#include "temp_registry.h"

namespace pingwerk {
namespace {

using testing::FakeIcmp;
using testing::ScriptedAnswer;
using testing::WaitFor;

// A short real pause, so that a run goes on long enough to be stopped.
void ShortPause(void *, uint32_t, const PingJob &) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

class PingPageTest : public zephrane::registry::testing::TempRegistry {
  protected:
    void SetUp() override {
        TempRegistry::SetUp();
        env.icmp = &icmp.api();
        env.pane = &pane;
        env.status = &status;
        env.pacer = Pacer{nullptr, ShortPause};
        page = std::make_unique<PingPage>(env);
        ASSERT_TRUE(page->Open());
        ASSERT_TRUE(WaitFor([this] { return page->WorkerWaiting(); }));
    }
    void TearDown() override {
        page.reset();
        TempRegistry::TearDown();
    }
    // Starts and waits until the run has ended.
    PingPage::StartResult StartAndFinish(std::string_view destination, std::string_view other = "") {
        const size_t before = icmp.Sent().size();
        const PingPage::StartResult result = page->OnStart(destination, other);
        if (result == PingPage::kStarted) {
            EXPECT_TRUE(WaitFor([&] { return icmp.Sent().size() > before && page->WorkerWaiting(); }));
        }
        return result;
    }

    FakeIcmp icmp;
    OutputPane pane;
    StatusLine status;
    PingEnvironment env;
    std::unique_ptr<PingPage> page;
};

TEST_F(PingPageTest, FourRequestsByDefault) {
    icmp.Script(std::vector<ScriptedAnswer>(4, ScriptedAnswer{1, IP_SUCCESS, 1}));
    ASSERT_EQ(StartAndFinish("10.200.0.2"), PingPage::kStarted);
    ASSERT_TRUE(WaitFor([this] { return icmp.Sent().size() == 4 && page->WorkerWaiting(); }));
    EXPECT_EQ(icmp.Sent()[0].ttl, 32);
    EXPECT_EQ(icmp.Sent()[0].data.size(), 20u);
}

TEST_F(PingPageTest, SingleRequestsAddToThePaneAndOtherCountsEmptyIt) {
    page->OnRequests(PingPage::kOne);
    icmp.Script(std::vector<ScriptedAnswer>(8, ScriptedAnswer{1, IP_SUCCESS, 5}));
    StartAndFinish("10.200.0.2");
    StartAndFinish("10.200.0.2");
    EXPECT_EQ(pane.Text(), "Reply from 10.200.0.2  5 ms\r\nReply from 10.200.0.2  5 ms\r\n");
    page->OnRequests(PingPage::kFour);
    page->OnStart("", ""); // an empty destination still empties the pane, and sends nothing
    EXPECT_EQ(pane.Text(), "");
}

TEST_F(PingPageTest, SevenInTheOtherFieldChecksOtherAndSendsSeven) {
    EXPECT_TRUE(page->OnOtherFieldText("7", false));
    EXPECT_FALSE(page->OnOtherFieldText("7", true));  // already checked
    EXPECT_FALSE(page->OnOtherFieldText("0", false)); // not above 0
    EXPECT_FALSE(page->OnOtherFieldText("x", false));
    EXPECT_FALSE(page->OnRequests(PingPage::kOther));
    icmp.Script(std::vector<ScriptedAnswer>(7, ScriptedAnswer{1, IP_SUCCESS, 1}));
    page->OnStart("10.200.0.2", "7");
    EXPECT_TRUE(WaitFor([this] { return icmp.Sent().size() == 7 && page->WorkerWaiting(); }));
    EXPECT_EQ(page->Job().count.load(), 7); // read from the field once
}

TEST_F(PingPageTest, TheRequestsButtonsEmptyTheOtherField) {
    EXPECT_TRUE(page->OnRequests(PingPage::kOne));
    EXPECT_TRUE(page->OnRequests(PingPage::kFour));
    EXPECT_TRUE(page->OnRequests(PingPage::kUntilStoppedChoice));
    EXPECT_EQ(page->Job().count.load(), kUntilStopped);
}

TEST_F(PingPageTest, FieldsReadAsUnsignedNumbers) {
    page->OnBufferSizeText("64");
    page->OnTtlText("abc");
    EXPECT_EQ(page->Job().bufferSize.load(), 64);
    EXPECT_EQ(page->Job().ttl.load(), 0);
    page->OnBufferSizeText("");
    EXPECT_EQ(page->Job().bufferSize.load(), 0);
}

TEST_F(PingPageTest, StopEndsAnUntilStoppedRun) {
    page->OnRequests(PingPage::kUntilStoppedChoice);
    ASSERT_EQ(page->OnStart("10.200.0.2", ""), PingPage::kStarted);
    ASSERT_TRUE(WaitFor([this] { return icmp.Sent().size() >= 3; }));
    page->OnStop();
    ASSERT_TRUE(WaitFor([this] { return page->WorkerWaiting(); }));
    const size_t sent = icmp.Sent().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(icmp.Sent().size(), sent);
    EXPECT_TRUE(status.Idle());
}

TEST_F(PingPageTest, UnknownHostSendsNothing) {
    static constexpr NameResolver kNoNames{[](const char *) -> uint32_t { return 0; },
                                          [](uint32_t, char *, size_t) { return false; }};
    SetNameResolver(&kNoNames);
    EXPECT_EQ(page->OnStart("nowhere.lab", ""), PingPage::kHostNotFound);
    SetNameResolver(nullptr);
    EXPECT_EQ(pane.Text(), "Host name not found\r\n");
    EXPECT_TRUE(icmp.Sent().empty());
    EXPECT_TRUE(page->History().empty());
}

TEST_F(PingPageTest, TypedDestinationsJoinTheHistoryAndChosenOnesDoNot) {
    icmp.Script(std::vector<ScriptedAnswer>(12, ScriptedAnswer{1, IP_SUCCESS, 1}));
    page->OnRequests(PingPage::kOne);
    page->OnDestinationEdited();
    StartAndFinish("10.200.0.2");
    page->OnDestinationChosen();
    StartAndFinish("10.200.0.3");
    page->OnDestinationEdited();
    StartAndFinish("10.200.0.4");
    StartAndFinish("10.200.0.2");
    EXPECT_EQ(page->History(), (std::vector<std::string>{"10.200.0.4", "10.200.0.2"}));
}

TEST_F(PingPageTest, ClosingDuringAnUntilStoppedRunEndsItAndSavesTheHistory) {
    page->OnRequests(PingPage::kUntilStoppedChoice);
    ASSERT_EQ(page->OnStart("10.200.0.9", ""), PingPage::kStarted);
    ASSERT_TRUE(WaitFor([this] { return icmp.Sent().size() >= 2; }));
    page->Close(); // returns once the worker has ended
    const size_t sent = icmp.Sent().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(icmp.Sent().size(), sent);
    EXPECT_EQ(icmp.OpenHandles(), 0);
    std::vector<std::string> saved;
    LoadHistory(kPingHistory, saved);
    EXPECT_EQ(saved, std::vector<std::string>{"10.200.0.9"});
}

TEST_F(PingPageTest, ClosingRightAfterStartDoesNotHang) {
    page->OnRequests(PingPage::kUntilStoppedChoice);
    page->OnStart("10.200.0.9", "");
    page->Close();
    EXPECT_EQ(icmp.OpenHandles(), 0);
}

} // namespace
} // namespace pingwerk
