// system_cards.h - the adapter pages' services on this machine: interfaces
// and addresses from the routing netlink, DHCP state from dhclient's lease
// files, release and renewal through dhclient, the bindings (one per
// interface that can carry IPv4), the typed address texts kept in the
// registry, and the system's ICMP layer.
#pragma once

#include <string>

#include "card_services.h"

namespace pingwerk {

// The registry key that keeps the texts last set on an interface:
// values "IPAddress" and "IPMask" under
// HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Apps\PINGWERK\NetTrans\<interface>.
std::string StoredAddressKey(const std::string &interfaceName);

const CardServices &SystemCardServices();

} // namespace pingwerk
