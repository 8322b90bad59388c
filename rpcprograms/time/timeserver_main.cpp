// timeserver_main.cpp - the TIME server: the window with the server thread,
// or with --no-window the server thread alone. Both serve until Exit,
// SIGINT or SIGTERM, then unregister and end.
#include <QApplication>
#include <QMessageBox>

#include "qtui/window_application.h"
#include "server_main.h"
#include "server_window.h"
#include "time_service.h"

namespace {

constexpr const char *kUsage =
    "Usage: timeserver [--no-window]\n"
    "Serves the TIME program (700000, version 2), this machine's clock in UTC,\n"
    "on UDP and TCP, registered with the port mapper of this machine, until Exit,\n"
    "SIGINT or SIGTERM. --no-window serves without the window. Exit code 0 when\n"
    "it ends so, 1 when it cannot serve (--no-window), 2 for a command line it\n"
    "does not take.\n";

} // namespace

int main(int argc, char **argv) {
    const zephrane::rpcsample::ServerProgramInfo info{"timeserver", kUsage, zephrane::timeprog::TimeProgram()};
    return zephrane::rpcsample::ServerMain(argc, argv, info, [&](zephrane::StopSignals &stopSignals) {
        const auto application =
            zephrane::qtui::StartWindowApplication(argc, argv, {"timeserver", "timeserver --no-window"});
        zephrane::timeprog::ServerWindow window(stopSignals);
        window.show();
        if (!window.StartServer()) {
            QMessageBox::critical(&window, "TIME Sample", "Error in creating thread");
            return 1;
        }
        return application->exec();
    });
}
