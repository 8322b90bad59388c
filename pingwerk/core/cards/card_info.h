// card_info.h - the fields of the Card Info page for one adapter.
#pragma once

#include <string>
#include <vector>

#include "adapter_table.h"
#include "bindings.h"

namespace pingwerk {

struct CardInfoFields {
    std::string address;         // "IP and netmask", dotted
    std::string netmask;
    std::string hardwareAddress; // "%02X-%02X-%02X-%02X-%02X-%02X"
    std::string manufacturer;    // from the vendor table, "" when unknown
    std::string dhcpServer;      // dotted, 0.0.0.0 when none
    std::string gateway;         // the binding's default gateway, "" when none
};

// The fields of a row; the gateway is that of FindBinding(description, address).
CardInfoFields CardInfoOf(const AdapterEntry &entry, const std::vector<BindingEntry> &bindings);

} // namespace pingwerk
