// runtime_folder.h - the suite's runtime directory, $XDG_RUNTIME_DIR/zephrane
// (or /run/zephrane when XDG_RUNTIME_DIR is unset, and for root whenever
// XDG_RUNTIME_DIR is not root's own folder), and what a service keeps
// there: its socket and its lock file, named after the service.
//
// The lock file tells whether a service of a name runs: the service holds an
// exclusive (open file description) lock on it for its whole life, and the
// kernel releases the lock when the service ends, however it ends.
#pragma once

#include <string>
#include <string_view>

#include "zephrane/unique_fd.h"

namespace zephrane {

std::string RuntimeDirectory();

std::string SocketPath(std::string_view name);
std::string LockPath(std::string_view name);

// Creates the runtime directory (mode 0700) when it is missing, and checks
// that it is a directory owned by this user or root that nobody else may
// write. 0, or an errno value with the reason in *problem.
int PrepareRuntimeDirectory(const std::string &directory, std::string *problem);

// True while a service of that name holds its lock; also true when the lock
// file exists but cannot be examined, since a service may then run.
bool ServiceRunning(std::string_view name);

// Takes the lock of a service of that name (the service calls this once,
// before it listens). The open lock file, or an invalid descriptor with
// errno EWOULDBLOCK when another service holds the lock.
UniqueFd TakeServiceLock(std::string_view name);

} // namespace zephrane
