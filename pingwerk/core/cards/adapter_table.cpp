// adapter_table.cpp - finding rows and refreshing them from the stack and
// the DHCP client.
#include "adapter_table.h"

#include <algorithm>
#include <cstring>

namespace pingwerk {

AdapterEntry *AdapterTable::FindByIndex(uint16_t interfaceIndex)
{
    for (size_t i = 0; i < count; ++i)
        if (rows[i].interfaceIndex == interfaceIndex)
            return &rows[i];
    return nullptr;
}

const AdapterEntry *AdapterTable::FindByItemText(std::string_view text) const
{
    for (size_t i = 0; i < count; ++i)
        if (text.starts_with(rows[i].description))
            return &rows[i];
    return nullptr;
}

int QueryAdapters(AdapterTable &table, const AdapterSource &source)
{
    std::vector<InterfaceRecord> interfaces;
    if (source.listInterfaces(source.context, interfaces) != 0)
        return -1;
    static constexpr uint8_t kNoAddress[6] = {};
    table.notListed = 0;
    for (const InterfaceRecord &record : interfaces) {
        if (std::memcmp(record.hardwareAddress, kNoAddress, 6) == 0)
            continue;
        const auto index = static_cast<uint16_t>(record.index);
        AdapterEntry *row = table.FindByIndex(index);
        if (!row) {
            if (table.count == kMaxAdapters) {
                ++table.notListed;
                continue;
            }
            row = &table.rows[table.count++];
        }
        row->interfaceIndex = index;
        std::memcpy(row->hardwareAddress, record.hardwareAddress, 6);
        const size_t length = std::min(record.description.size(), kDescriptionLimit);
        std::memcpy(row->description, record.description.data(), length);
        row->description[length] = '\0';
    }
    std::vector<AddressRecord> addresses;
    if (source.listAddresses(source.context, addresses) != 0)
        return 0;
    // An adapter that lost its address shows none, not the one it had.
    for (size_t i = 0; i < table.count; ++i)
        table.rows[i].address = table.rows[i].netmask = 0;
    for (const AddressRecord &record : addresses) {
        AdapterEntry *row = table.FindByIndex(static_cast<uint16_t>(record.interfaceIndex));
        if (!row || record.interfaceIndex > UINT16_MAX || row->address != 0)
            continue;
        row->address = record.address;
        row->netmask = record.mask;
    }
    return 0;
}

int QueryDhcp(AdapterTable &table, const AdapterSource &source)
{
    for (size_t i = 0; i < table.count; ++i)
        table.rows[i].dhcpFlags = table.rows[i].dhcpServer = 0;
    std::vector<DhcpRecord> records;
    if (source.listDhcp(source.context, records) != 0)
        return -1;
    for (const DhcpRecord &record : records) {
        AdapterEntry *row = record.interfaceIndex <= UINT16_MAX
                                ? table.FindByIndex(static_cast<uint16_t>(record.interfaceIndex))
                                : nullptr;
        if (!row)
            continue;
        row->dhcpFlags |= kDhcpManaged;
        if (record.leaseAddress != 0 && record.leaseAddress != 0xFFFFFFFFu) {
            row->dhcpFlags |= kDhcpLeased;
            row->dhcpServer = record.server;
        }
    }
    return 0;
}

} // namespace pingwerk
