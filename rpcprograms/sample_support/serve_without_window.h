// serve_without_window.h - the servers' --no-window mode: serve until
// SIGINT or SIGTERM, then unregister and end as Quit does.
#pragma once

#include "server_thread.h"
#include "signals/stop_signals.h"

namespace zephrane::rpcsample {

// Serves `program` on the server thread until a stop signal arrives. The
// exit code: 0 after a signal, 1 when the thread could not start or the
// transports or registrations failed (the thread wrote why).
int ServeWithoutWindow(const ServedProgram &program, StopSignals &stopSignals);

} // namespace zephrane::rpcsample
