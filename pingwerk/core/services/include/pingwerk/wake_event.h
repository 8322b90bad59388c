// wake_event.h - the auto-reset event that wakes a page's worker. A pulse
// releases a worker that waits and is lost when none does (the page's Start
// is disabled while a run goes on, so nothing is missed).
#pragma once

#include <condition_variable>
#include <mutex>

namespace pingwerk {

class WakeEvent {
  public:
    void Pulse() {
        std::lock_guard<std::mutex> hold(lock_);
        if (waiters_ > 0) {
            signalled_ = true;
            wake_.notify_one();
        }
    }
    void Wait() {
        std::unique_lock<std::mutex> hold(lock_);
        ++waiters_;
        wake_.wait(hold, [this] { return signalled_; });
        signalled_ = false;
        --waiters_;
    }
    // True while a worker waits (it can be woken).
    bool HasWaiter() const {
        std::lock_guard<std::mutex> hold(lock_);
        return waiters_ > 0;
    }

  private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    int waiters_ = 0;
    bool signalled_ = false;
};

} // namespace pingwerk
