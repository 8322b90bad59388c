// main.cpp - the uninstall launcher's program: one source for the four
// builds, each linked with the variant table of its own file.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "help_text.h"
#include "launcher.h"
#include "launcher_windows.h"
#include "process_starter.h"
#include "qtui/window_application.h"
#include "windows_directory.h"
#include "zephrane/version.h"

namespace rmshared {
extern const VariantConfig kVariant;
}

using namespace rmshared;

// The application's name: the arguments as the command line held them, one
// blank between each, unchanged otherwise.
static std::string CommandLineText(int argc, char **argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

// Windows can be shown on a real display; the offscreen and minimal
// platforms have no one to answer a message box.
static bool DisplayAvailable() {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
        return false;
    const char *x = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

int main(int argc, char **argv) {
    // Only a lone --help or --version is an option; anything else is the
    // application's name.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(HelpText(kVariant).c_str(), stdout);
        return 0;
    }
    if (zephrane::AsksForVersion(argc, argv)) return zephrane::PrintVersion(kVariant.program);
    const std::string application = kVariant.fixedProduct ? std::string() : CommandLineText(argc, argv);
    const char *confirm = std::getenv("ZEPHRANE_CONFIRM");
    const bool confirmed = confirm && std::strcmp(confirm, "yes") == 0;

    std::unique_ptr<QApplication> app;
    std::unique_ptr<LauncherUi> ui;
    if (DisplayAvailable()) {
        // Qt sees only the program's name: the rest is the application's.
        static int qtArgc = 1;
        static char *qtArgv[] = {argv[0], nullptr};
        const std::string form = std::string(kVariant.program) + (kVariant.fixedProduct ? "" : " NAME") +
                                 " with DISPLAY unset, which asks on the terminal";
        app = zephrane::qtui::StartWindowApplication(qtArgc, qtArgv, {kVariant.program, form.c_str()});
        ui = std::make_unique<WindowUi>(kVariant.waitDialogName, confirmed);
    } else {
        ui = std::make_unique<ConsoleUi>(confirmed);
    }

    const char *configured = std::getenv("ZEPHRANE_WINDIR");
    std::string windows, problem;
    if (!AbsoluteWindowsDirectory(configured ? configured : "", windows, &problem)) {
        ui->ShowMessage(problem.c_str(), kVariant.caption);
        return 1;
    }
    ProcessStarter starter(app ? std::function<void()>(&WindowUi::ProcessEvents) : std::function<void()>());
    return RunLauncher(kVariant, application, windows, *ui, starter);
}
