// info_commands.h - the command-line forms of the adapter and NetBIOS
// pages: Card Info for every adapter, an address change, the NetBIOS name
// tables and the vendor of a hardware address.
#pragma once

#include <span>

namespace pingwerk::cli {

// Exit 0 when at least one adapter was listed.
int RunCardsCommand(std::span<char *const> args);
// CARD ADDRESS MASK [--no-ping] | CARD --dhcp: exit 0 on "IP change succesful".
int RunChangeIpCommand(std::span<char *const> args);
// local | cache | HOST: the rows of the table; exit 1 with the status text
// when the page shows one.
int RunNbtCommand(std::span<char *const> args);
// XX-XX-XX: the maker; exit 1 when the prefix has none.
int RunVendorCommand(std::span<char *const> args);

} // namespace pingwerk::cli
