// version.h - the suite's version text ("1.0.0.N", from the build) and the
// one --version answer every program gives.
#pragma once

#include <cstdio>
#include <cstring>

#include "zephrane/version_text.h"

namespace zephrane {

inline constexpr const char kVersionText[] = ZEPHRANE_VERSION_TEXT;

// True when the command line is just "--version".
inline bool AsksForVersion(int argc, char **argv) {
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

// Prints "PROGRAM 1.0.0.N" on standard output; the exit status to return.
inline int PrintVersion(const char *program) {
    std::printf("%s %s\n", program, kVersionText);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Answers "--help" (the usage text, on standard output) or "--version"
// given alone: the exit status when it answered, -1 for any other command
// line.
inline int AnswerHelpOrVersion(int argc, char **argv, const char *program, const char *usage) {
    if (argc != 2) return -1;
    if (std::strcmp(argv[1], "--version") == 0) return PrintVersion(program);
    if (std::strcmp(argv[1], "--help") != 0) return -1;
    std::fputs(usage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace zephrane
