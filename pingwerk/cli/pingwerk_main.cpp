// pingwerk_main.cpp - the pingwerk program: a command-line form when the
// first word names one (see the command table), --help and --version, and
// otherwise the window.
#include <cstdio>
#include <cstring>
#include <span>

#include "command_table.h"
#include "echo_helper.h"
#include "zephrane/version.h"

#ifdef PINGWERK_HAS_WINDOW
#include "window_main.h"
#include "zephrane/terminal_text.h"
#endif

namespace {

void PrintHelp(FILE *out) {
    std::fprintf(out, "Usage: pingwerk [OPTION]\n"
                      "TCP/IP utilities: ping, traceroute, NetBIOS names, adapters.\n"
                      "Without an option the window opens.\n\n");
    for (const pingwerk::cli::Command &command : pingwerk::cli::Commands()) {
        std::fprintf(out, "  %s %s\n      %s\n", command.option, command.arguments, command.summary);
    }
#ifdef PINGWERK_HAS_WINDOW
    std::fprintf(out, "  --controls\n      list the window's tabs and controls with their places, for scripts\n");
#endif
    std::fprintf(out, "  --help\n      show this help\n  --version\n      show the version\n");
}

} // namespace

int main(int argc, char **argv) {
    const std::span<char *const> words(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
    if (words.empty()) {
#ifdef PINGWERK_HAS_WINDOW
        return pingwerk::RunWindow(argc, argv);
#else
        PrintHelp(stdout);
        return 0;
#endif
    }
    if (std::strcmp(words[0], "--help") == 0) {
        PrintHelp(stdout);
        return 0;
    }
    if (std::strcmp(words[0], "--version") == 0) {
        return zephrane::PrintVersion("pingwerk");
    }
#ifdef PINGWERK_HAS_WINDOW
    if (std::strcmp(words[0], "--controls") == 0) {
        return pingwerk::ListControls(argc, argv);
    }
#endif
    if (pingwerk::cli::IsEchoForm(words[0])) {
        pingwerk::cli::HandOverToEchoHelper(argv);
    }
    for (const pingwerk::cli::Command &command : pingwerk::cli::Commands()) {
        if (std::strcmp(words[0], command.option) == 0) {
            return command.run(words.subspan(1));
        }
    }
    std::fprintf(stderr, "pingwerk: unknown option %s\n", zephrane::terminal::Escaped(words[0]).c_str());
    PrintHelp(stderr);
    return pingwerk::cli::kUsageExit;
}
