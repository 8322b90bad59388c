// window_application.h - the start of a window program's QApplication. Qt
// ends a program it cannot show with a long message and an abort; a window
// program here says instead in one line that no display was found and how
// its command-line form is used, and exits with 1.
#pragma once

#include <QApplication>

#include <memory>

namespace zephrane::qtui {

struct WindowProgram {
    const char *name;            // "qmx"
    const char *commandLineForm; // "qmxdump FILE (qmxdump --help)"
};

// The application, or, when no display can be opened, the line
// "<name>: no display found; use the command-line form: <form>" on standard
// error and the end of the process with exit code 1. Messages Qt writes
// while it starts are passed on once it has started.
std::unique_ptr<QApplication> StartWindowApplication(int &argc, char **argv, const WindowProgram &program);

} // namespace zephrane::qtui
