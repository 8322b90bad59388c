// wait_for.h - waits, in short sleeps and for a bounded time, until a
// condition that another thread makes true holds; for the workers' tests.
#pragma once

#include <chrono>
#include <thread>

namespace pingwerk::testing {

template <typename Condition>
bool WaitFor(Condition condition, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace pingwerk::testing
