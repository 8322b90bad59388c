// server_main.cpp - the sample servers' start.
#include "server_main.h"

#include "program_options.h"
#include "serve_without_window.h"

namespace zephrane::rpcsample {

int ServerMain(int argc, char **argv, const ServerProgramInfo &info,
               const std::function<int(StopSignals &)> &runWindow) {
    const ParsedOptions options = ParseOptions(argc, argv, {}, {"--no-window"});
    if (!options.error.empty()) {
        return RefuseCommandLine(info.name, options, info.usage);
    }
    if (const auto code = AnswerHelpOrVersion(options, info.name, info.usage)) {
        return *code;
    }
    StopSignals stopSignals; // before any thread starts
    if (options.has("--no-window")) {
        return ServeWithoutWindow(info.program, stopSignals);
    }
    return runWindow(stopSignals);
}

} // namespace zephrane::rpcsample
