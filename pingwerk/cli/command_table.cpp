// command_table.cpp - the rows of the command table, in the order --help
// lists them.
#include "command_table.h"

#include "echo_commands.h"
#include "info_commands.h"

namespace pingwerk::cli {
namespace {

constexpr Command kCommands[] = {
    {"--ping", "HOST [--count N] [--size N] [--ttl N] [--records]",
     "send echo requests to HOST (4 by default) and print the replies", RunPingCommand},
    {"--traceroute", "HOST [--records]", "list the routers on the way to HOST", RunTraceCommand},
    {"--cards", "", "show the card information of every network adapter", RunCardsCommand},
    {"--change-ip", "CARD ADDRESS MASK [--no-ping] | CARD --dhcp",
     "give the adapter CARD (its interface name) a new address, or hand it back to DHCP", RunChangeIpCommand},
    {"--nbt", "local|cache|HOST", "list the NetBIOS names of this machine, the name cache, or HOST", RunNbtCommand},
    {"--vendor", "XX-XX-XX", "name the maker of a hardware address prefix", RunVendorCommand},
};

} // namespace

std::span<const Command> Commands() { return kCommands; }

} // namespace pingwerk::cli
