// dlserver_main.cpp - the DIRLIST server: the dialog with the server thread,
// or with --no-window the server thread alone. Both serve until Quit,
// SIGINT or SIGTERM, then unregister and end.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "dirlist_service.h"
#include "program_options.h"
#include "serve_without_window.h"
#include "server_dialog.h"
#include "stop_signals.h"

namespace {

constexpr const char *kUsage =
    "Usage: dlserver [--no-window]\n"
    "Serves the DIRLIST program (700001, version 1) on UDP and TCP, registered\n"
    "with the port mapper of this machine, until Quit, SIGINT or SIGTERM.\n"
    "--no-window serves without the dialog.\n";

} // namespace

int main(int argc, char **argv) {
    const auto options = zephrane::rpcsample::ParseOptions(argc, argv, {}, {"--no-window"});
    if (!options.error.empty()) {
        std::fprintf(stderr, "dlserver: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    if (const auto code = zephrane::rpcsample::AnswerHelpOrVersion(options, "dlserver", kUsage)) {
        return *code;
    }
    zephrane::rpcsample::StopSignals stopSignals; // before any thread starts
    if (options.has("--no-window")) {
        return zephrane::rpcsample::ServeWithoutWindow(zephrane::dirlist::DirlistProgram(), stopSignals);
    }
    QApplication application(argc, argv);
    zephrane::dirlist::ServerDialog dialog(stopSignals);
    dialog.show();
    if (!dialog.StartServer()) {
        QMessageBox::critical(&dialog, "DIRLIST Server", "Error in running the server");
        return 1;
    }
    dialog.exec();
    return 0;
}
