// thread.cpp - threads with a bounded wait for their end.
#include "thread.h"

#include <chrono>
#include <system_error>

namespace pktlink::platform {

Thread::~Thread() { Abandon(); }

Thread &Thread::operator=(Thread &&other) noexcept {
    if (this != &other) {
        Abandon();
        thread_ = std::move(other.thread_);
        completion_ = std::move(other.completion_);
    }
    return *this;
}

bool Thread::Start(std::function<void()> body) {
    Abandon();
    auto completion = std::make_shared<Completion>();
    try {
        thread_ = std::thread([completion, body = std::move(body)] {
            body();
            std::lock_guard<std::mutex> hold(completion->lock);
            completion->done = true;
            completion->ended.notify_all();
        });
    } catch (const std::system_error &) {
        return false;
    }
    completion_ = std::move(completion);
    return true;
}

bool Thread::WaitForEnd(int timeoutMs) {
    if (!thread_.joinable()) return true;
    if (IsCurrent()) return false;
    {
        std::unique_lock<std::mutex> hold(completion_->lock);
        if (!completion_->ended.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                         [this] { return completion_->done; }))
            return false;
    }
    // The body has returned; what remains of the thread ends at once.
    thread_.join();
    completion_.reset();
    return true;
}

void Thread::Abandon() {
    if (thread_.joinable()) thread_.detach();
    completion_.reset();
}

bool Thread::IsCurrent() const { return thread_.joinable() && thread_.get_id() == std::this_thread::get_id(); }

} // namespace pktlink::platform
