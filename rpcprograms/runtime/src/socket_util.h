// socket_util.h - small POSIX socket helpers of the runtime: waiting with a
// deadline, transaction ids, time-out values (descriptors are owned by the
// suite's UniqueFd).
#pragma once

#include <sys/time.h>

#include <chrono>
#include <cstdint>

#include "zephrane/unique_fd.h"

namespace kvrpc::detail {

using Clock = std::chrono::steady_clock;

using zephrane::UniqueFd;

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
