// echo_commands.h - the command-line forms that send ICMP echo requests:
// ping and traceroute. Both print the text their page's pane would show.
#pragma once

#include <span>

namespace pingwerk::cli {

// Exit 0 when a reply came, 1 otherwise (kUsageExit for a bad command line).
int RunPingCommand(std::span<char *const> args);
// Exit 0 when the destination replied, 1 otherwise.
int RunTraceCommand(std::span<char *const> args);

} // namespace pingwerk::cli
