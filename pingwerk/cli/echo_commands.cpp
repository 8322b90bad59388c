// echo_commands.cpp - ping and traceroute from the command line.
#include "echo_commands.h"

#include <cstdio>

namespace pingwerk::cli {

int RunPingCommand(std::span<char *const>) {
    std::fprintf(stderr, "pingwerk: --ping is not ready in this build\n");
    return 1;
}

int RunTraceCommand(std::span<char *const>) {
    std::fprintf(stderr, "pingwerk: --traceroute is not ready in this build\n");
    return 1;
}

} // namespace pingwerk::cli
