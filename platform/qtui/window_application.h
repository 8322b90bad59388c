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
// while it starts are passed on once it has started, and all of them go
// through InstallEscapedMessages.
std::unique_ptr<QApplication> StartWindowApplication(int &argc, char **argv, const WindowProgram &program);

// From now on Qt's messages are written to standard error as Qt writes them
// (its message pattern, one message and '\n'), with every terminal control
// escaped (zephrane/terminal_text.h; line breaks stay): they name paths,
// settings and other text from outside, which must not steer the terminal.
void InstallEscapedMessages();

} // namespace zephrane::qtui
