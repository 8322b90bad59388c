// stop_signals.h - how a live capture learns that it is to end: SIGINT
// (Ctrl-C) and SIGTERM set a flag that the main thread polls.
#pragma once

#include <signal.h>

namespace qmx::dump {

// While it lives, SIGINT and SIGTERM set the flag instead of ending the
// process, and SIGPIPE is ignored (a closed output is then a failed write,
// which ends the capture cleanly). The earlier dispositions come back at
// the end. One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // True once SIGINT or SIGTERM has arrived.
    static bool requested();

    // Keeps SIGINT and SIGTERM away from the calling thread while it lives,
    // and so from the threads it creates meanwhile (they inherit the mask):
    // the signals then reach the main thread, whose sleep they cut short.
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
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    struct sigaction previousPipe_ {};
};

} // namespace qmx::dump
