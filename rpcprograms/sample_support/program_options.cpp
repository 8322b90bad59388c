// program_options.cpp - command-line parsing of the sample programs.
#include "program_options.h"

#include <cstdio>

#include "zephrane/terminal_text.h"
#include "zephrane/version.h"

namespace zephrane::rpcsample {

ParsedOptions ParseOptions(int argc, char **argv, const std::set<std::string> &withValue,
                           const std::set<std::string> &flags) {
    ParsedOptions parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "--version" || flags.count(argument) != 0) {
            parsed.flags.insert(argument);
        } else if (withValue.count(argument) != 0) {
            if (i + 1 >= argc) {
                parsed.error = argument + " needs a value";
                return parsed;
            }
            parsed.values[argument] = argv[++i];
        } else {
            parsed.error = "unknown argument " + argument;
            return parsed;
        }
    }
    return parsed;
}

int RefuseCommandLine(const char *program, const ParsedOptions &options, const char *usage) {
    std::fprintf(stderr, "%s: %s\n%s", program, zephrane::terminal::Escaped(options.error).c_str(), usage);
    return 2;
}

std::optional<int> AnswerHelpOrVersion(const ParsedOptions &options, const char *program, const char *usage) {
    if (options.flags.count("--help") != 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (options.flags.count("--version") != 0) {
        return zephrane::PrintVersion(program);
    }
    return std::nullopt;
}

} // namespace zephrane::rpcsample
