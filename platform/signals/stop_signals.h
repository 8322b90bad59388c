// stop_signals.h - how a program learns that it is to end: while a
// StopSignals lives, SIGINT and SIGTERM no longer end the process but set a
// flag and make a descriptor readable. Command-line loops poll the flag (a
// sleep is cut short by the signal), servers wait on the descriptor, and
// windows watch it from their event loop (platform/qtui's bridge). Qt-free.
#pragma once

#include <signal.h>

namespace zephrane {

// One at a time. SIGPIPE is ignored while it lives (a closed output or peer
// is then a failed write). The earlier dispositions come back at the end.
// When the descriptor cannot be made nothing is installed: the signals keep
// their default action, so a stop signal never goes unheard.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // False when the handlers could not be installed.
    bool ok() const { return installed_; }
    // True once SIGINT or SIGTERM has arrived (Take does not clear it).
    bool requested() const;
    // Readable once a stop signal is pending; -1 when !ok().
    int fd() const;
    // Takes the pending signals off the descriptor: the number of the last
    // one, or 0 when none was pending.
    int Take();
    // Blocks until a stop signal arrives: its number (0 when !ok()).
    int Wait();

    // Keeps SIGINT and SIGTERM away from the calling thread while it lives,
    // and so from the threads it creates meanwhile (they inherit the mask):
    // the signals then reach the thread that waits for them, and workers'
    // blocking calls are never interrupted.
    class Blocked {
      public:
        Blocked();
        ~Blocked();
        Blocked(const Blocked &) = delete;
        Blocked &operator=(const Blocked &) = delete;

      private:
        sigset_t previous_;
    };

  private:
    bool installed_ = false;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    struct sigaction previousPipe_ {};
};

} // namespace zephrane
