// socket_util.cpp - the socket helpers of the runtime.
#include "socket_util.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace kvrpc::detail {

Wait WaitFor(int fd, bool forWriting, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return Wait::TimedOut;
        }
        pollfd entry{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
        if (ready > 0) {
            // An error or hang-up is reported by the read or write that follows.
            return Wait::Ready;
        }
        if (ready < 0 && errno != EINTR) {
            return Wait::Failed;
        }
    }
}

Clock::duration DurationOf(timeval value, Clock::duration fallback) {
    if (value.tv_sec < 0 || (value.tv_sec == 0 && value.tv_usec <= 0)) {
        return fallback;
    }
    return std::chrono::seconds(value.tv_sec) + std::chrono::microseconds(value.tv_usec);
}

uint32_t NextXid() {
    static std::atomic<uint32_t> next = [] {
        uint32_t seed = 0;
        if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) {
            seed = static_cast<uint32_t>(::getpid()) * 2654435761u ^
                   static_cast<uint32_t>(Clock::now().time_since_epoch().count());
        }
        return seed;
    }();
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool PrepareSocket(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

UniqueFd OpenServiceSocket(int sock, int type, uint16_t port) {
    UniqueFd fd(sock >= 0 ? sock : ::socket(AF_INET, type, 0));
    const auto fail = [&] {
        if (sock >= 0) {
            fd.release(); // a failed call leaves the caller's socket open
        }
        return UniqueFd{};
    };
    if (!fd.valid() || !PrepareSocket(fd.get())) {
        return fail();
    }
    if (sock >= 0 && LocalPort(fd.get()) != 0) {
        return fd; // bound by the caller
    }
    if (type == SOCK_STREAM) {
        // A restarted server may bind while old connections linger.
        const int one = 1;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        return fail();
    }
    return fd;
}

uint16_t LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0 ||
        address.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(address.sin_port);
}

} // namespace kvrpc::detail
