// card_info.cpp - the Card Info fields.
#include "card_info.h"

#include <cstdio>

#include "address.h"
#include "vendor_table.h"

namespace pingwerk {

CardInfoFields CardInfoOf(const AdapterEntry &entry, const std::vector<BindingEntry> &bindings)
{
    CardInfoFields fields;
    fields.address = FormatAddress(entry.address).text;
    fields.netmask = FormatAddress(entry.netmask).text;
    const uint8_t *mac = entry.hardwareAddress;
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    fields.hardwareAddress = text;
    fields.manufacturer = LookupVendor(entry.hardwareAddress);
    fields.dhcpServer = FormatAddress(entry.dhcpServer).text;
    const int binding = FindBinding(bindings, entry.description, fields.address);
    if (binding >= 0)
        fields.gateway = bindings[static_cast<size_t>(binding)].defaultGateway;
    return fields;
}

} // namespace pingwerk
