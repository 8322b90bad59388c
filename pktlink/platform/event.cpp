// event.cpp - auto-reset events on eventfd.
#include "event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pktlink::platform {

bool Event::Create() {
    fd_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    return fd_.valid();
}

bool Event::Signal() {
    const uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(fd_.get(), &one, sizeof one);
    } while (n < 0 && errno == EINTR);
    return n == sizeof one;
}

Event::WaitResult Event::Wait(int timeoutMs, int watch) {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {watch, POLLRDHUP, 0}};
    const nfds_t count = watch >= 0 ? 2 : 1;
    int n;
    do {
        n = ::poll(fds, count, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return WaitResult::Failed;
    if ((fds[0].revents & POLLIN) != 0) {
        // Reading the count resets the event; another thread may have taken it first.
        uint64_t count64;
        if (::read(fd_.get(), &count64, sizeof count64) == sizeof count64) return WaitResult::Signalled;
    }
    if (count == 2 && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) return WaitResult::DeviceLost;
    // Nothing, or a signal another waiter took first: as a time-out.
    return WaitResult::TimedOut;
}

} // namespace pktlink::platform
