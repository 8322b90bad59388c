// socket_util.h - small POSIX socket helpers of the runtime: an owning file
// descriptor, waiting with a deadline, transaction ids, time-out values.
#pragma once

#include <sys/time.h>

#include <chrono>
#include <cstdint>

namespace kvrpc::detail {

using Clock = std::chrono::steady_clock;

// Owns a file descriptor; closes it at the end of its life.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

enum class Wait { Ready, TimedOut, Failed };
// Waits until fd is readable (or writable) or the deadline passes.
Wait WaitFor(int fd, bool forWriting, Clock::time_point deadline);

// The duration of a timeval; `fallback` when it is zero (or negative).
Clock::duration DurationOf(timeval value, Clock::duration fallback);

// A new transaction id, different for every call of the process.
uint32_t NextXid();

// Makes fd non-blocking and close-on-exec; false on failure.
bool PrepareSocket(int fd);

// A service socket of `type` (SOCK_DGRAM, SOCK_STREAM): the caller's `sock`,
// bound to `port` when it is not bound yet, or with RPC_ANYSOCK a new one
// bound to `port` on all addresses (0 = any port). Invalid on failure.
UniqueFd OpenServiceSocket(int sock, int type, uint16_t port);
// The local port of a bound socket, in host order (0 on failure).
uint16_t LocalPort(int fd);

} // namespace kvrpc::detail
