// name_lookup_test.cpp - host name lookups within their time limit, through a
// resolver that the test controls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "address.h"

namespace pingwerk {
namespace {

using Clock = std::chrono::steady_clock;

// A resolver that knows one host and can be held up until released.
struct FakeNames {
    static inline std::mutex lock;
    static inline std::condition_variable released;
    static inline bool hold = false;
    static inline std::atomic<int> running{0};

    static void WaitWhileHeld() {
        std::unique_lock<std::mutex> guard(lock);
        released.wait(guard, [] { return !hold; });
    }
    static uint32_t Resolve(const char *name) {
        ++running;
        WaitWhileHeld();
        --running;
        return std::strcmp(name, "router.lab") == 0 ? 0x0100000Au : 0;
    }
    static bool Reverse(uint32_t address, char *name, size_t size) {
        ++running;
        WaitWhileHeld();
        --running;
        if (address != 0x0100000Au) {
            return false;
        }
        // Longer than a name may be: the result is cut at 127 characters.
        std::string longName(200, 'r');
        std::strncpy(name, longName.c_str(), size - 1);
        name[size - 1] = '\0';
        return true;
    }
    static void Release() {
        {
            std::lock_guard<std::mutex> guard(lock);
            hold = false;
        }
        released.notify_all();
    }
};

constexpr NameResolver kFake{FakeNames::Resolve, FakeNames::Reverse};

class NameLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeNames::hold = false;
        SetNameResolver(&kFake);
    }
    void TearDown() override {
        FakeNames::Release();
        // Lookups that outlived their wait end before the next test.
        while (FakeNames::running.load() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        SetNameResolver(nullptr);
        SetWaitCursorHook(nullptr);
    }
};

TEST_F(NameLookup, ResolvesAKnownNameAndGivesZeroForAnUnknownOne) {
    EXPECT_EQ(ParseAddress("router.lab"), 0x0100000Au);
    EXPECT_EQ(ParseAddress("nobody.lab"), 0u);
}

TEST_F(NameLookup, ReverseLookupCutsTheNameAt127Characters) {
    std::string name;
    ASSERT_TRUE(LookupHostName(0x0100000Au, name));
    EXPECT_EQ(name, std::string(127, 'r'));
    EXPECT_FALSE(LookupHostName(0x0200000Au, name));
}

TEST_F(NameLookup, GivesUpAfterThreeSecondsAndTheLateLookupHarmsNothing) {
    FakeNames::hold = true;
    const auto start = Clock::now();
    EXPECT_EQ(ParseAddress("router.lab"), 0u);
    std::string name = "unchanged";
    EXPECT_FALSE(LookupHostName(0x0100000Au, name));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(waited.count(), 2 * kLookupLimitMs - 50);
    EXPECT_LT(waited.count(), 2 * kLookupLimitMs + 2000);
    EXPECT_EQ(name, "unchanged");
    // Both lookups still run; releasing them now writes into their own state
    // only (AddressSanitizer would report a write into freed memory).
    EXPECT_EQ(FakeNames::running.load(), 2);
    FakeNames::Release();
}

TEST_F(NameLookup, ShowsTheWaitCursorWhileWaiting) {
    static std::atomic<int> shown{0};
    static std::atomic<int> hidden{0};
    SetWaitCursorHook([](bool waiting) { ++(waiting ? shown : hidden); });
    ParseAddress("router.lab");
    EXPECT_EQ(shown.load(), 1);
    EXPECT_EQ(hidden.load(), 1);
    ParseAddress("10.0.0.1"); // numeric: no lookup, no cursor
    EXPECT_EQ(shown.load(), 1);
}

} // namespace
} // namespace pingwerk
