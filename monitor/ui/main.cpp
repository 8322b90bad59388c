// main.cpp - qmx, the monitor's window: one instance per user, the main
// window with its message loop, SIGINT and SIGTERM ending it as Exit does,
// and the box of a fatal fault. qmxdump is its command-line form.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_table.h"
#include "fault_guard.h"
#include "main_window.h"
#include "single_instance.h"
#include "qtui/stop_signal_bridge.h"
#include "qtui/window_application.h"
#include "zephrane/version.h"
#include "zephrane/terminal_text.h"

namespace {

constexpr const char *kUsage =
    "Usage: qmx [OPTION | FILE]\n"
    "The Zephrane network monitor: captures Ethernet frames through the capture\n"
    "service, decodes them layer by layer and shows them as a tree over a hex dump;\n"
    "saves and reopens capture files (.qmx).\n"
    "\n"
    "  FILE        open the capture file FILE, as File, Open does\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Settings live in the registry under HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX\n"
    "($ZEPHRANE_REGISTRY). A second start brings the running window to the front.\n"
    "For scripts and machines without a display, qmxdump decodes capture files and\n"
    "captures live on the command line (qmxdump --help).\n";

// The box a fatal fault shows, in a process of its own (see fault_guard.h).
int ShowFaultBox(int argc, char **argv, const char *code, const char *address) {
    QApplication app(argc, argv);
    QApplication::beep();
    const unsigned long c = std::strtoul(code, nullptr, 16);
    const unsigned long a = std::strtoul(address, nullptr, 16);
    QMessageBox box(QMessageBox::Critical, "QMX", QString::fromStdString(qmx::ui::FaultBoxText(c, a)),
                    QMessageBox::Ok);
    box.setObjectName("FaultBox");
    box.exec();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        return zephrane::PrintVersion("qmx");
    }
    if (argc == 4 && std::strcmp(argv[1], "--fault-box") == 0) return ShowFaultBox(argc, argv, argv[2], argv[3]);
    // One word that is no option: a capture file to open.
    const char *file = argc == 2 && argv[1][0] != '-' ? argv[1] : nullptr;
    if (argc >= 2 && file == nullptr) {
        std::fprintf(stderr, "qmx: unknown option %s\nTry 'qmx --help'.\n", zephrane::terminal::Escaped(argv[1]).c_str());
        return 2;
    }

    const auto app = zephrane::qtui::StartWindowApplication(argc, argv, {"qmx", "qmxdump FILE (qmxdump --help)"});
    qmx::ui::SingleInstance instance;
    std::string problem;
    const auto outcome = instance.Claim(&problem);
    if (outcome == qmx::ui::SingleInstance::Outcome::OtherRaised) {
        if (!problem.empty()) std::fprintf(stderr, "qmx: %s\n", problem.c_str());
        if (file != nullptr) std::fprintf(stderr, "qmx: runs already; open %s there with File, Open\n", file);
        return 0;
    }
    if (outcome == qmx::ui::SingleInstance::Outcome::Unavailable) {
        std::fprintf(stderr, "qmx: runs without the single-instance guard: %s\n",
                     zephrane::terminal::Escaped(problem).c_str());
    }

    qmx::ui::InstallFaultGuard();
    zephrane::StopSignals stopSignals;

    qmx::ui::MonitorOptions options;
    options.version = zephrane::kVersionText;
    qmx::ui::MainWindow window(options);
    if (!window.Initialise()) return 1;

    if (instance.listenFd() >= 0) {
        auto *requests = new QSocketNotifier(instance.listenFd(), QSocketNotifier::Read, &window);
        QObject::connect(requests, &QSocketNotifier::activated, &window, [&instance, &window] {
            if (!instance.TakeRequest()) return;
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
    }
    new zephrane::qtui::StopSignalBridge(stopSignals, &window,
                                         [&window] { window.Command(qmx::kCmdExit, qmx::ui::CommandSource::Menu); });
    if (file != nullptr) window.OpenFile(file);
    const int result = app->exec();
    window.Shutdown();
    return result;
}
