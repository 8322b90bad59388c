// wake_event.cpp - the pulsed auto-reset event and the page worker thread.
#include "wake_event.h"

#include <system_error>

namespace pingwerk {

void WakeEvent::Pulse() {
    std::lock_guard<std::mutex> hold(lock_);
    if (waiters_ > 0) {
        signalled_ = true;
        wake_.notify_one();
    }
}

bool WakeEvent::Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    ++waiters_;
    wake_.wait(hold, [this] { return signalled_ || closed_; });
    signalled_ = false;
    --waiters_;
    return !closed_;
}

void WakeEvent::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    wake_.notify_all();
}

bool WakeEvent::HasWaiter() const {
    std::lock_guard<std::mutex> hold(lock_);
    return waiters_ > 0;
}

bool PageWorker::Start(Run run, void *context) {
    try {
        thread_ = std::thread([this, run, context] {
            while (event_.Wait()) {
                run(context);
            }
        });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void PageWorker::Finish() {
    event_.Close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace pingwerk
