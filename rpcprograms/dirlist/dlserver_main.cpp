// dlserver_main.cpp - the DIRLIST server: the dialog with the server thread,
// or with --no-window the server thread alone. Both serve until Quit,
// SIGINT or SIGTERM, then unregister and end.
#include <QApplication>
#include <QMessageBox>

#include "dirlist_service.h"
#include "server_dialog.h"
#include "qtui/window_application.h"
#include "server_main.h"

namespace {

constexpr const char *kUsage =
    "Usage: dlserver [--no-window]\n"
    "Serves the DIRLIST program (700001, version 1) on UDP and TCP, registered\n"
    "with the port mapper of this machine, until Quit, SIGINT or SIGTERM.\n"
    "--no-window serves without the dialog. Exit code 0 when it ends so, 1 when\n"
    "it cannot serve (--no-window), 2 for a command line it does not take.\n";

} // namespace

int main(int argc, char **argv) {
    const zephrane::rpcsample::ServerProgramInfo info{"dlserver", kUsage, zephrane::dirlist::DirlistProgram()};
    return zephrane::rpcsample::ServerMain(argc, argv, info, [&](zephrane::StopSignals &stopSignals) {
        const auto application =
            zephrane::qtui::StartWindowApplication(argc, argv, {"dlserver", "dlserver --no-window"});
        zephrane::dirlist::ServerDialog dialog(stopSignals);
        dialog.show();
        if (!dialog.StartServer()) {
            QMessageBox::critical(&dialog, "DIRLIST Server", "Error in running the server");
            return 1;
        }
        dialog.exec();
        return 0;
    });
}
