// thread.h - a thread that can be waited for with a time limit, and left to
// run on by itself when it does not end in time.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pktlink::platform {

class Thread {
public:
    Thread() = default;
    // A thread still running is abandoned, never waited for here.
    ~Thread();
    Thread(Thread &&) noexcept = default;
    Thread &operator=(Thread &&other) noexcept;
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Runs body on a new thread; false when the thread cannot be created.
    bool Start(std::function<void()> body);
    // Waits at most timeoutMs for the thread's end; true when it has ended.
    bool WaitForEnd(int timeoutMs);
    // Lets the thread run on by itself; what it uses must be its own.
    void Abandon();
    bool IsCurrent() const;
    bool started() const { return thread_.joinable(); }

private:
    struct Completion {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };
    std::thread thread_;
    std::shared_ptr<Completion> completion_;
};

} // namespace pktlink::platform
