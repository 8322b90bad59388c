// timeclient_main.cpp - the TIME client: the window, or with --host one
// query on the command line that prints the time text.
#include <QApplication>

#include <cstdio>

#include "program_options.h"
#include "qtui/window_application.h"
#include "time_query.h"
#include "time_window.h"
#include "zephrane/terminal_text.h"

namespace {

constexpr const char *kUsage =
    "Usage: timeclient              the window (menu Query asks a host)\n"
    "       timeclient --host H     prints \"Time on H is hh:mm:ss -- mm/dd/yyyy\" (UTC)\n"
    "The host runs the TIME server; H has at most 49 characters. Exit code 0, 1\n"
    "with the message on standard error, 2 for a command line it does not take.\n";

int QueryFromCommandLine(const std::string &host) {
    using namespace zephrane::timeprog;
    if (host.size() > kMaxHostLength) {
        std::fprintf(stderr, "timeclient: the host name has more than %zu characters\n", kMaxHostLength);
        return 1;
    }
    const TimeResult result = QueryTime(host);
    // "Time on H is ..." echoes the host name as it was given.
    std::fprintf(result.outcome == TimeOutcome::Shown ? stdout : stderr, "%s\n",
                 zephrane::terminal::Escaped(result.text).c_str());
    return result.outcome == TimeOutcome::Shown ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const auto options = zephrane::rpcsample::ParseOptions(argc, argv, {"--host"}, {});
    if (!options.error.empty()) {
        return zephrane::rpcsample::RefuseCommandLine("timeclient", options, kUsage);
    }
    if (const auto code = zephrane::rpcsample::AnswerHelpOrVersion(options, "timeclient", kUsage)) {
        return *code;
    }
    if (options.has("--host")) {
        return QueryFromCommandLine(options.values.at("--host"));
    }
    const auto application =
        zephrane::qtui::StartWindowApplication(argc, argv, {"timeclient", "timeclient --host H (timeclient --help)"});
    zephrane::timeprog::TimeWindow window(zephrane::timeprog::TimeWindow::Role::Client);
    window.show();
    return application->exec();
}
