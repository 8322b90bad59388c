// version.h - the suite's version text ("1.0.0.N", from the build) and the
// one --version answer every program gives.
#pragma once

#include <cstdio>
#include <cstring>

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

} // namespace zephrane
