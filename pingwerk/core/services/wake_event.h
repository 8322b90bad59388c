// wake_event.h - the auto-reset event that wakes a page's worker, and the
// worker thread itself. A pulse releases a worker that waits and is lost when
// none does (the page's Start is disabled while a run goes on, so nothing is
// missed). Closing the event releases the worker for good, however the
// worker and the closing thread interleave.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pingwerk {

class WakeEvent {
  public:
    void Pulse();
    // False once the event is closed (the worker must end).
    bool Wait();
    void Close();
    // True while a worker waits (it can be woken).
    bool HasWaiter() const;

  private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    int waiters_ = 0;
    bool signalled_ = false;
    bool closed_ = false;
};

// A page's worker: a thread that runs `run(context)` each time it is woken,
// from Start until Finish.
class PageWorker {
  public:
    using Run = void (*)(void *context);

    PageWorker() = default;
    ~PageWorker() { Finish(); }
    PageWorker(const PageWorker &) = delete;
    PageWorker &operator=(const PageWorker &) = delete;

    // False when no thread could be started.
    bool Start(Run run, void *context);
    void Wake() { event_.Pulse(); }
    // Ends the thread after the run in progress; the run must be told to end
    // (its page's exit flag) before.
    void Finish();
    bool Waiting() const { return event_.HasWaiter(); }

  private:
    WakeEvent event_;
    std::thread thread_;
};

} // namespace pingwerk
