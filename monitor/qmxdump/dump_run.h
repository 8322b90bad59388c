// dump_run.h - one run of qmxdump: read the file, then print its decoded
// rows or convert its frames; or capture live, or list the adapters.
#pragma once

#include <cstdio>

#include "dump_options.h"

namespace qmx::dump {

// The registry key under which the monitor finds its decoders.
inline constexpr const char *kMonitorKey = "SOFTWARE\\Zephrane\\Apps\\QMX";

// Runs with parsed options: rows (or nothing, when converting; the adapter
// list for --list-adapters) go to outFd,
// status texts and messages to err. Returns the exit status.
int RunDump(const DumpOptions &options, int outFd, FILE *err);

} // namespace qmx::dump
