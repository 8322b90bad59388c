// command_table.h - the command-line forms of pingwerk, as data: one row per
// form, its option, the arguments it takes, one line of help and the
// function that runs it.
#pragma once

#include <span>

namespace pingwerk::cli {

// Runs one form; `args` are the words after its option. Returns the exit code.
using CommandHandler = int (*)(std::span<char *const> args);

struct Command {
    const char *option;    // "--ping"
    const char *arguments; // "HOST [--count N] ..."
    const char *summary;   // one line for --help
    CommandHandler run;
};

std::span<const Command> Commands();

// Exit code of a malformed command line.
constexpr int kUsageExit = 2;

} // namespace pingwerk::cli
