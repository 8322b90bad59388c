// adapter_table.h - the machine's network adapters as the Card Info and
// Change IP address pages know them, and how the table is filled from the
// stack (interfaces, addresses) and the DHCP client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pingwerk {

inline constexpr size_t kMaxAdapters = 10;
inline constexpr size_t kDescriptionLimit = 63;
inline constexpr uint32_t kDhcpManaged = 1u << 0; // the DHCP client knows the adapter
inline constexpr uint32_t kDhcpLeased = 1u << 1;  // the adapter holds a lease

struct AdapterEntry {
    uint16_t interfaceIndex = 0;
    uint8_t hardwareAddress[6] = {};
    char description[kDescriptionLimit + 1] = {};
    uint32_t address = 0; // network order in memory, as every address of pingwerk
    uint32_t netmask = 0;
    uint32_t dhcpFlags = 0;
    uint32_t dhcpServer = 0; // 0 when none
};

struct AdapterTable {
    AdapterEntry rows[kMaxAdapters];
    size_t count = 0;
    size_t notListed = 0; // adapters the stack reported at the last refresh that found no row

    void Clear() { *this = AdapterTable{}; }
    AdapterEntry *FindByIndex(uint16_t interfaceIndex);
    // The first row whose description begins the text (how a list item
    // leads back to its row); nullptr when none does.
    const AdapterEntry *FindByItemText(std::string_view text) const;
};

// What the stack reports.
struct InterfaceRecord {
    uint32_t index = 0;
    uint8_t hardwareAddress[6] = {};
    std::string description;
};

struct AddressRecord {
    uint32_t address = 0;
    uint32_t interfaceIndex = 0;
    uint32_t mask = 0;
};

// What the DHCP client reports for an adapter it knows.
struct DhcpRecord {
    uint32_t interfaceIndex = 0;
    uint32_t leaseAddress = 0; // 0 or FFFFFFFFh: no lease
    uint32_t server = 0;
};

// The platform's stack and DHCP client. Each returns 0, or -1 when it
// cannot be asked.
struct AdapterSource {
    void *context;
    int (*listInterfaces)(void *context, std::vector<InterfaceRecord> &interfaces);
    int (*listAddresses)(void *context, std::vector<AddressRecord> &addresses);
    int (*listDhcp)(void *context, std::vector<DhcpRecord> &records);
};

// Refreshes the rows from the stack: every interface with a hardware
// address that is not all zero gets a row (found by index, else appended
// while fewer than kMaxAdapters rows exist; the others are counted in
// notListed); then each row takes the first address the stack lists for
// it, or none. -1 when the stack cannot be asked.
int QueryAdapters(AdapterTable &table, const AdapterSource &source);

// Refreshes dhcpFlags and dhcpServer: every row loses its marks and server,
// so a released lease names no server any more; then each
// adapter the client knows is marked managed, and leased (with its server)
// when it holds a lease. -1 when the client cannot be asked.
int QueryDhcp(AdapterTable &table, const AdapterSource &source);

} // namespace pingwerk
