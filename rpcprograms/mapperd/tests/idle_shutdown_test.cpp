// idle_shutdown_test.cpp - the idle thread ends the loop only when the idle
// event stays set over the delay, and stops cleanly when destroyed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "idle_shutdown.h"

namespace mapperd {
namespace {

std::atomic<int> g_ended{0};
void CountEnd() { ++g_ended; }

bool EndedWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (g_ended.load() != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return g_ended.load() != 0;
}

TEST(IdleShutdown, EndsTheLoopWhenIdleStays) {
    g_ended = 0;
    IdleShutdown idle(std::chrono::milliseconds(50), CountEnd);
    idle.Update(true);
    EXPECT_TRUE(EndedWithin(std::chrono::seconds(10)));
    EXPECT_EQ(g_ended.load(), 1);
}

TEST(IdleShutdown, ResetBeforeTheDelayKeepsTheLoop) {
    g_ended = 0;
    IdleShutdown idle(std::chrono::milliseconds(300), CountEnd);
    idle.Update(true);
    idle.Update(false); // a SET arrived
    EXPECT_FALSE(EndedWithin(std::chrono::milliseconds(900)));
    idle.Update(true);
    EXPECT_TRUE(EndedWithin(std::chrono::seconds(10)));
}

TEST(IdleShutdown, NeverIdleNeverEndsAndDestroysPromptly) {
    g_ended = 0;
    {
        IdleShutdown idle(std::chrono::hours(1), CountEnd);
        idle.Update(true); // now sleeping an hour: destruction must not wait for it
    }
    EXPECT_EQ(g_ended.load(), 0);
}

} // namespace
} // namespace mapperd
