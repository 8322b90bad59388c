// stop_signals.h - SIGINT and SIGTERM as a readable descriptor: the sample
// servers block both in every thread and read them from a signalfd, so that
// a signal ends the program through the same steps as Quit or Exit.
#pragma once

namespace zephrane::rpcsample {

class StopSignals {
  public:
    // Blocks SIGINT and SIGTERM in the calling thread (and the threads it
    // starts later) and ignores SIGPIPE. Make it before any thread starts.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    bool ok() const { return fd_ >= 0; }
    // Readable once a stop signal is pending.
    int fd() const { return fd_; }
    // Blocks until SIGINT or SIGTERM arrives; the signal's number.
    int Wait();
    // Takes a pending signal off the descriptor; its number, or 0.
    int Take();

  private:
    int fd_ = -1;
};

} // namespace zephrane::rpcsample
