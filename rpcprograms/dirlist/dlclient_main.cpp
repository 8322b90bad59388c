// dlclient_main.cpp - the DIRLIST client: the dialog, or with --host and
// --path one query on the command line ("name<TAB>size" per entry).
#include <QApplication>

#include <cstdio>

#include "client_dialog.h"
#include "dirlist_query.h"
#include "program_options.h"
#include "qtui/window_application.h"
#include "zephrane/terminal_text.h"

namespace {

constexpr const char *kUsage =
    "Usage: dlclient                  the query dialog\n"
    "       dlclient --host H --path P [--count N] [--tcp]\n"
    "Lists the files matching P (wildcards * and ? in its last part) on host H\n"
    "through its DIRLIST server: one \"name<TAB>size\" line per file, controls in\n"
    "a name written as \\xHH or \\uHHHH escapes. N is 1 to 100 (default 1); --tcp\n"
    "asks over TCP instead of UDP. Exit code 0, 1 with the message on standard\n"
    "error, 2 for a command line it does not take.\n";

int QueryFromCommandLine(const zephrane::rpcsample::ParsedOptions &options) {
    using namespace zephrane::dirlist;
    QueryForm form;
    form.host = options.values.count("--host") != 0 ? options.values.at("--host") : "";
    form.path = options.values.count("--path") != 0 ? options.values.at("--path") : "";
    form.count = options.values.count("--count") != 0 ? options.values.at("--count") : std::to_string(kInitialCount);
    form.tcp = options.flags.count("--tcp") != 0;
    const QueryResult result = RunQuery(form);
    if (result.outcome != QueryOutcome::Listed) {
        if (!result.prompt.empty()) {
            std::fprintf(stderr, "%s\n", result.prompt.c_str());
        }
        std::fprintf(stderr, "%s\n", OutcomeMessage(result.outcome));
        return 1;
    }
    const bool utf8 = zephrane::terminal::Utf8Locale();
    for (const ListedFile &file : result.files) {
        std::printf("%s\n", TerminalLine(file, utf8).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const auto options = zephrane::rpcsample::ParseOptions(argc, argv, {"--host", "--path", "--count"}, {"--tcp"});
    if (!options.error.empty()) {
        return zephrane::rpcsample::RefuseCommandLine("dlclient", options, kUsage);
    }
    if (const auto code = zephrane::rpcsample::AnswerHelpOrVersion(options, "dlclient", kUsage)) {
        return *code;
    }
    if (options.has("--host") || options.has("--path")) {
        return QueryFromCommandLine(options);
    }
    const zephrane::qtui::WindowProgram program{"dlclient", "dlclient --host H --path P (dlclient --help)"};
    const auto application = zephrane::qtui::StartWindowApplication(argc, argv, program);
    zephrane::dirlist::ClientDialog dialog;
    dialog.show();
    return application->exec();
}
