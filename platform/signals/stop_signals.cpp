// stop_signals.cpp - SIGINT and SIGTERM as a flag and a self-pipe.
#include "stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zephrane {
namespace {

// Written by the handler (on any thread), read by the owner's thread.
std::atomic<int> g_lastSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "written from a signal handler");
// The self-pipe: the read end is the owner's; the write end is set before
// the handlers are installed and cleared after they are gone.
int g_readEnd = -1;
std::atomic<int> g_writeEnd{-1};

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    g_lastSignal = signal;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1); // full pipe: one is pending anyway
    errno = saved;
}

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

StopSignals::StopSignals() {
    g_lastSignal = 0;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    // Reads and writes carry on; sleeps and polls end at once all the same
    // (they are never restarted), which is what the waiting loops want.
    stop.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &stop, &previousInt_);
    ::sigaction(SIGTERM, &stop, &previousTerm_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousPipe_);
    installed_ = true;
}

StopSignals::~StopSignals() {
    if (!installed_) {
        return;
    }
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGPIPE, &previousPipe_, nullptr);
    // Forgotten before closed, so that a late handler on another thread
    // writes to no descriptor rather than to a reused one.
    ::close(g_writeEnd.exchange(-1));
    ::close(g_readEnd);
    g_readEnd = -1;
}

bool StopSignals::requested() const { return g_lastSignal != 0; }

int StopSignals::fd() const { return installed_ ? g_readEnd : -1; }

int StopSignals::Take() {
    if (!installed_) {
        return 0;
    }
    int last = 0;
    char bytes[16];
    for (;;) {
        const ssize_t got = ::read(g_readEnd, bytes, sizeof bytes);
        if (got > 0) {
            last = static_cast<unsigned char>(bytes[got - 1]);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return last;
    }
}

int StopSignals::Wait() {
    if (!installed_) {
        return 0;
    }
    for (;;) {
        pollfd polled{g_readEnd, POLLIN, 0};
        if (::poll(&polled, 1, -1) > 0) {
            if (const int signal = Take(); signal != 0) {
                return signal;
            }
        }
    }
}

StopSignals::Blocked::Blocked() {
    const sigset_t set = StopSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

StopSignals::Blocked::~Blocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

} // namespace zephrane
