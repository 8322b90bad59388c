// server_main.h - the start of both sample servers: the command line
// (--help, --version, --no-window), the stop signals, and either the
// window or the server thread alone.
#pragma once

#include <functional>

#include "server_thread.h"
#include "signals/stop_signals.h"

namespace zephrane::rpcsample {

struct ServerProgramInfo {
    const char *name;  // "dlserver"
    const char *usage; // the --help text
    ServedProgram program;
};

// Parses the command line; with --no-window serves until SIGINT or SIGTERM,
// else runs `runWindow`, whose result is the exit code. The stop signals
// are blocked before either starts a thread.
int ServerMain(int argc, char **argv, const ServerProgramInfo &info,
               const std::function<int(StopSignals &)> &runWindow);

} // namespace zephrane::rpcsample
