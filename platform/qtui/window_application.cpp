// window_application.cpp - the application started under a message handler
// that turns Qt's fatal "no platform" into one line and exit code 1, and
// Qt's messages with their terminal controls escaped.
#include "window_application.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zephrane/terminal_text.h"

namespace zephrane::qtui {
namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Set for the time of the construction only, on the main thread.
const WindowProgram *g_starting = nullptr;
std::vector<HeldMessage> *g_held = nullptr;

void WhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        // The platform plugin could not be loaded: there is no display.
        std::fprintf(stderr, "%s: no display found; use the command-line form: %s\n", g_starting->name,
                     g_starting->commandLineForm);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    g_held->push_back({type, QByteArray(context.category != nullptr ? context.category : "default"), text});
}

void WriteEscaped(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    const QByteArray message = qFormatLogMessage(type, context, text).toLocal8Bit();
    std::string line;
    zephrane::terminal::AppendEscaped(line, std::string_view(message.constData(), static_cast<size_t>(message.size())),
                                      zephrane::terminal::Utf8Locale(), true);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void InstallEscapedMessages() { qInstallMessageHandler(WriteEscaped); }

std::unique_ptr<QApplication> StartWindowApplication(int &argc, char **argv, const WindowProgram &program) {
    std::vector<HeldMessage> held;
    g_starting = &program;
    g_held = &held;
    qInstallMessageHandler(WhileStarting);
    auto application = std::make_unique<QApplication>(argc, argv);
    InstallEscapedMessages();
    g_starting = nullptr;
    g_held = nullptr;
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        WriteEscaped(message.type, context, message.text);
    }
    return application;
}

} // namespace zephrane::qtui
