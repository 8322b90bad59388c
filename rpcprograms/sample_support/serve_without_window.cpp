// serve_without_window.cpp - the servers' --no-window mode.
#include "serve_without_window.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace zephrane::rpcsample {

int ServeWithoutWindow(const ServedProgram &program, StopSignals &stopSignals) {
    if (!stopSignals.ok()) {
        return 1;
    }
    std::atomic<bool> failed{false}; // written by the server thread
    ServerThread server(program, [&failed] {
        failed = true;
        ::kill(::getpid(), SIGTERM); // wakes the wait below like a signal from outside
    });
    if (!server.Start()) {
        return 1;
    }
    stopSignals.Wait();
    server.Stop();
    return failed ? 1 : 0;
}

} // namespace zephrane::rpcsample
