// command_table.cpp - the rows of the command table, in the order --help
// lists them.
#include "command_table.h"

#include "echo_commands.h"

namespace pingwerk::cli {
namespace {

constexpr Command kCommands[] = {
    {"--ping", "HOST [--count N] [--size N] [--ttl N]",
     "send echo requests to HOST (4 by default) and print the replies", RunPingCommand},
    {"--traceroute", "HOST", "list the routers on the way to HOST", RunTraceCommand},
};

} // namespace

std::span<const Command> Commands() { return kCommands; }

} // namespace pingwerk::cli
