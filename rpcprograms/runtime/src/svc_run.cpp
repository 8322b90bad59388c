// svc_run.cpp - the service loops. Each loop polls the transports it owns
// plus the exit event; loop 0 (the calling thread) also serves transports
// made while it runs. In threaded mode every other transport made before
// the call gets a loop and thread of its own, with its connections.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "svc_internal.h"

namespace kvrpc {
namespace detail {
namespace {

// Milliseconds until the deadline for poll(), rounded up; -1 for none.
int PollTimeout(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, 60 * 1000));
}

void DrainEvent(int fd) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t ignored = ::read(fd, &count, sizeof count);
}

void ServeLoop(int loopId) {
    ServiceState &state = State();
    std::vector<Transport *> mine;
    std::vector<pollfd> polled;
    std::vector<Transport *> closing;
    uint64_t seen = ~uint64_t{0};
    const size_t fixedFds = loopId == 0 ? 2 : 1;
    for (;;) {
        if (const uint64_t now = state.generation.load(); now != seen) {
            std::lock_guard guard(state.lock);
            seen = state.generation.load();
            mine.clear();
            for (const auto &t : state.transports) {
                if (t->owner.load() == loopId) {
                    mine.push_back(t.get());
                }
            }
        }
        polled.clear();
        polled.push_back({state.exitEvent.get(), POLLIN, 0});
        if (loopId == 0) {
            polled.push_back({state.changedEvent.get(), POLLIN, 0});
        }
        Clock::time_point nextDeadline = Clock::time_point::max();
        for (Transport *t : mine) {
            polled.push_back({t->fd.get(), t->PollEvents(), 0});
            nextDeadline = std::min(nextDeadline, t->Deadline());
        }
        if (::poll(polled.data(), polled.size(), PollTimeout(nextDeadline)) < 0) {
            continue; // EINTR: a signal, perhaps one that ends the loop
        }
        if (polled[0].revents != 0) {
            break; // svc_exit; the event stays readable for the other loops
        }
        if (loopId == 0 && polled[1].revents != 0) {
            DrainEvent(state.changedEvent.get());
        }
        for (size_t i = 0; i < mine.size(); ++i) {
            const short revents = polled[fixedFds + i].revents;
            if (revents != 0 && !mine[i]->closeRequested.load() && !mine[i]->OnReady(revents)) {
                closing.push_back(mine[i]);
            }
        }
        const Clock::time_point now = Clock::now();
        for (Transport *t : mine) {
            const bool closed = std::find(closing.begin(), closing.end(), t) != closing.end();
            if (!closed && (t->closeRequested.load() || (t->Deadline() <= now && !t->OnDeadline(now)))) {
                closing.push_back(t);
            }
        }
        for (Transport *t : closing) {
            RemoveTransport(t);
        }
        closing.clear();
    }
}

} // namespace
} // namespace detail

void svc_run_ex(int mode) {
    detail::ServiceState &state = detail::State();
    std::vector<std::thread> helpers;
    if (mode == SVC_RUN_THREADED) {
        std::lock_guard guard(state.lock);
        int next = 0;
        for (const auto &t : state.transports) {
            if (!t->ServedOnItsOwnLoop()) {
                continue;
            }
            const int loopId = next++;
            if (loopId == 0) {
                continue; // the first transport stays with the calling thread
            }
            try {
                helpers.emplace_back(detail::ServeLoop, loopId);
            } catch (...) {
                break; // no thread: loop 0 keeps serving this transport
            }
            t->owner.store(loopId);
        }
        for (const auto &t : state.transports) {
            if (t->parent != nullptr) {
                t->owner.store(t->parent->owner.load());
            }
        }
        state.generation.fetch_add(1);
    }
    detail::ServeLoop(0);
    for (auto &helper : helpers) {
        helper.join();
    }
    {
        std::lock_guard guard(state.lock);
        for (const auto &t : state.transports) {
            t->owner.store(0);
        }
        state.generation.fetch_add(1);
    }
    // Every loop has ended: the exit is used up. An svc_exit after this
    // point stays pending and ends the next svc_run_ex at once.
    detail::DrainEvent(state.exitEvent.get());
}

void svc_exit() {
    // Only a write to an eventfd: safe in a signal handler.
    detail::ServiceState &state = detail::State();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(state.exitEvent.get(), &one, sizeof one);
}

} // namespace kvrpc
