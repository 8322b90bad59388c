// idle_shutdown.cpp - waits for the idle event, sleeps the idle delay, and
// ends the service loop when the event is still set; otherwise waits again.
#include "idle_shutdown.h"

namespace mapperd {

IdleShutdown::IdleShutdown(std::chrono::milliseconds delay, EndLoop endLoop)
    : delay_(delay), endLoop_(endLoop), thread_([this] { Run(); }) {}

IdleShutdown::~IdleShutdown() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void IdleShutdown::Update(bool idle) {
    {
        std::lock_guard guard(lock_);
        if (idle_ == idle) {
            return;
        }
        idle_ = idle;
    }
    changed_.notify_all();
}

void IdleShutdown::Run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return idle_ || stopping_; });
        // The sleep only wakes early to stop; a SET meanwhile resets the event.
        if (changed_.wait_for(guard, delay_, [this] { return stopping_; })) {
            return;
        }
        if (idle_) {
            endLoop_();
            return;
        }
    }
}

} // namespace mapperd
