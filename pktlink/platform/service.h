// service.h - the capture driver's service: the program snifferd, started
// for one driver name, queried through its lock, stopped by a signal.
//
// The service is started in a session of its own, so that a terminal's
// Ctrl-C reaches the program (which then unbinds and disconnects) and not
// the service behind its back.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "zephrane/unique_fd.h"

namespace pktlink::platform {

class Service {
public:
    enum class StartResult {
        Started,
        AlreadyRunning, // a service of that name runs already
        NotFound,       // no snifferd beside the program or on PATH
        Failed          // it could not be started, or ended before it was ready
    };

    // Starts the service of a driver name and waits until it listens.
    StartResult Start(std::string_view driverName);
    // Whether a service of that name runs (this one or another's).
    static bool Running(std::string_view driverName);
    // Sends the service the stop signal and waits for its end (forcing it
    // after a while). Nothing when no service was started.
    void Stop();
    bool started() const { return pid_ > 0; }

    struct Program {
        std::string path; // empty when there is none
        bool replayOnly = false;
    };
    // The program a start runs: snifferd in the running program's
    // directory, else the first on PATH. A snifferd there that this user
    // may not run (the package gives it to the capture group alone) yields
    // the unprivileged copy beside it, ../libexec/zephrane/snifferd, which
    // serves replay adapters only.
    static Program FindProgram();

private:
    pid_t pid_ = 0;
    zephrane::UniqueFd process_; // a pidfd of the service
};

} // namespace pktlink::platform
