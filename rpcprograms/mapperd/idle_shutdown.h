// idle_shutdown.h - the idle event and the thread that ends the service
// loop once the port mapper has stayed idle (nothing registered) for the
// idle delay.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mapperd {

class IdleShutdown {
  public:
    using EndLoop = void (*)();
    // Starts the thread; endLoop is called from it when the delay passed idle.
    IdleShutdown(std::chrono::milliseconds delay, EndLoop endLoop);
    // Stops the thread (without ending the loop) and waits for it.
    ~IdleShutdown();
    IdleShutdown(const IdleShutdown &) = delete;
    IdleShutdown &operator=(const IdleShutdown &) = delete;

    // After every request: sets the idle event when nothing is registered,
    // else resets it.
    void Update(bool idle);

  private:
    void Run();

    const std::chrono::milliseconds delay_;
    const EndLoop endLoop_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool idle_ = false;     // the idle event; guarded by lock_
    bool stopping_ = false; // guarded by lock_
    std::thread thread_;    // last: starts once the rest is made
};

} // namespace mapperd
