// runtime_paths.h - where a capture service lives on the file system: its
// socket and its lock file in the suite's runtime directory, named after the
// driver (zephrane/runtime_folder.h).
#pragma once

#include <string_view>

#include "zephrane/runtime_folder.h"

namespace sniffer {

using zephrane::LockPath;
using zephrane::PrepareRuntimeDirectory;
using zephrane::RuntimeDirectory;
using zephrane::ServiceRunning;
using zephrane::SocketPath;
using zephrane::TakeServiceLock;
using zephrane::UniqueFd;

// A driver name names files, so it is 1 to 32 letters, digits, '.', '_' or
// '-', and does not start with '.'.
bool IsValidDriverName(std::string_view name);

} // namespace sniffer
