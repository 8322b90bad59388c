// stop_signals_test.cpp - SIGINT and SIGTERM as a stop request: the flag, the
// descriptor, the wait, the blocked threads and the dispositions restored.
#include "signals/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zephrane {
namespace {

bool Readable(int fd) {
    pollfd polled{fd, POLLIN, 0};
    return ::poll(&polled, 1, 0) == 1;
}

struct sigaction Disposition(int signal) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now;
}

class StopSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalsTest, ASignalIsAStopRequestInsteadOfTheEnd) {
    const int signal = GetParam();
    StopSignals stop;
    ASSERT_TRUE(stop.ok());
    EXPECT_FALSE(stop.requested());
    EXPECT_FALSE(Readable(stop.fd()));
    EXPECT_EQ(stop.Take(), 0);

    ASSERT_EQ(::raise(signal), 0); // the process lives on
    EXPECT_TRUE(stop.requested());
    EXPECT_TRUE(Readable(stop.fd()));
    EXPECT_EQ(stop.Take(), signal);
    EXPECT_FALSE(Readable(stop.fd())); // drained
    EXPECT_EQ(stop.Take(), 0);
    EXPECT_TRUE(stop.requested()); // the flag stays for the polling loops
}

TEST_P(StopSignalsTest, WaitReturnsTheSignalSentFromElsewhere) {
    const int signal = GetParam();
    StopSignals stop;
    ASSERT_TRUE(stop.ok());
    std::thread sender([signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(::getpid(), signal);
    });
    EXPECT_EQ(stop.Wait(), signal);
    sender.join();
}

TEST_P(StopSignalsTest, TheEarlierDispositionComesBack) {
    const int signal = GetParam();
    struct sigaction mine {};
    mine.sa_handler = SIG_IGN;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ::sigaction(signal, &mine, &before);
    {
        StopSignals stop;
        ASSERT_TRUE(stop.ok());
        EXPECT_NE(Disposition(signal).sa_handler, SIG_IGN);
        EXPECT_EQ(Disposition(SIGPIPE).sa_handler, SIG_IGN);
    }
    EXPECT_EQ(Disposition(signal).sa_handler, SIG_IGN);
    ::sigaction(signal, &before, nullptr);
    EXPECT_EQ(Disposition(SIGPIPE).sa_handler, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int> &test) {
                             return test.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

TEST(StopSignalsBlocked, AThreadMadeWhileBlockedNeverTakesTheSignal) {
    StopSignals stop;
    ASSERT_TRUE(stop.ok());
    std::atomic<bool> tookIt{true};
    std::thread worker;
    {
        StopSignals::Blocked quiet;
        worker = std::thread([&tookIt] {
            sigset_t mask;
            ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            tookIt = sigismember(&mask, SIGINT) == 0 || sigismember(&mask, SIGTERM) == 0;
        });
    }
    worker.join();
    EXPECT_FALSE(tookIt);
    sigset_t mine;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGTERM), 0); // the mask of the maker comes back
}

TEST(StopSignalsBlocked, ASignalWhileBlockedArrivesWhenTheBlockEnds) {
    StopSignals stop;
    ASSERT_TRUE(stop.ok());
    {
        StopSignals::Blocked quiet;
        ::raise(SIGTERM);
        EXPECT_FALSE(stop.requested());
    }
    EXPECT_TRUE(stop.requested());
    EXPECT_EQ(stop.Take(), SIGTERM);
}

} // namespace
} // namespace zephrane
