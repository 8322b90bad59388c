// system_cards.cpp - CardServices backed by netlink, dhclient, the registry
// and the ICMP layer.
#include "system_cards.h"

#include <net/if.h>

#include <chrono>
#include <map>

#include "dhcp_client.h"
#include "address.h"
#include "rtnetlink.h"
#include "zephrane/registry.h"

namespace pingwerk {
namespace {

constexpr const char *kStoredAddressRoot = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\PINGWERK\\NetTrans\\";

// "eth0 (e1000e)": the name and the driver, or the link's kind, so that
// the binding's driver name (the interface name) stands in it as a word.
std::string Describe(const netlink::Link &link)
{
    std::string driver = netlink::DriverName(link.name);
    if (driver.empty())
        driver = link.kind.empty() ? "ethernet" : link.kind;
    return link.name + " (" + driver + ")";
}

int ListInterfaces(void *, std::vector<InterfaceRecord> &interfaces)
{
    std::vector<netlink::Link> links;
    if (netlink::ListLinks(links) != 0)
        return -1;
    for (const netlink::Link &link : links) {
        if (!link.hasEthernetAddress)
            continue;
        InterfaceRecord record;
        record.index = static_cast<uint32_t>(link.index);
        std::copy(std::begin(link.hardwareAddress), std::end(link.hardwareAddress), record.hardwareAddress);
        record.description = Describe(link);
        interfaces.push_back(std::move(record));
    }
    return 0;
}

int ListAddresses(void *, std::vector<AddressRecord> &addresses)
{
    std::vector<netlink::Address> found;
    if (netlink::ListAddresses(found) != 0)
        return -1;
    for (const netlink::Address &a : found)
        addresses.push_back({a.address, static_cast<uint32_t>(a.index), a.mask});
    return 0;
}

int ListDhcp(void *, std::vector<DhcpRecord> &records)
{
    std::vector<netlink::Link> links;
    std::vector<netlink::Address> addresses;
    if (netlink::ListLinks(links) != 0 || netlink::ListAddresses(addresses) != 0)
        return -1;
    const std::vector<dhcp::Lease> leases = dhcp::ReadLeases();
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const netlink::Link &link : links) {
        std::vector<uint32_t> own;
        for (const netlink::Address &a : addresses)
            if (a.index == link.index)
                own.push_back(a.address);
        const dhcp::DhcpStatus status = dhcp::StatusOf(leases, link.name, own, now);
        if (status.managed)
            records.push_back({static_cast<uint32_t>(link.index), status.address, status.server});
    }
    return 0;
}

int ScanBindings(void *, std::vector<BindingEntry> &bindings)
{
    std::vector<netlink::Link> links;
    std::vector<netlink::Address> addresses;
    if (netlink::ListLinks(links) != 0 || netlink::ListAddresses(addresses) != 0)
        return -1;
    for (const netlink::Link &link : links) {
        if ((link.flags & IFF_LOOPBACK) || bindings.size() == kMaxBindings)
            continue;
        const bool dialUp = (link.flags & IFF_POINTOPOINT) || link.kind == "ppp";
        if (!link.hasEthernetAddress && !dialUp)
            continue;
        BindingEntry binding;
        binding.devicePath = link.name;
        binding.interfaceIndex = link.index;
        binding.driverName = dialUp ? kDialUpDriverName : link.name;
        for (const netlink::Address &a : addresses) {
            if (a.index == link.index) {
                binding.ipAddress = FormatAddress(a.address).text;
                break;
            }
        }
        uint32_t gateway = 0;
        if (netlink::DefaultGateway(link.index, gateway) == 0)
            binding.defaultGateway = FormatAddress(gateway).text;
        bindings.push_back(std::move(binding));
    }
    return 0;
}

std::string InterfaceName(const AdapterEntry &card)
{
    char name[IF_NAMESIZE] = {};
    return if_indextoname(card.interfaceIndex, name) ? name : "";
}

int Release(void *, const AdapterEntry &card)
{
    const std::string name = InterfaceName(card);
    return name.empty() ? -1 : dhcp::ReleaseLease(name);
}

int Renew(void *, const AdapterEntry &card)
{
    const std::string name = InterfaceName(card);
    return name.empty() ? -1 : dhcp::RenewLease(name);
}

int SetAddress(void *, const AdapterEntry &card, uint32_t address, uint32_t mask)
{
    return netlink::SetInterfaceAddress(card.interfaceIndex, address, mask);
}

int StoreAddressTexts(void *, const BindingEntry &binding, const char *address, const char *mask)
{
    const std::string key = StoredAddressKey(binding.devicePath);
    const bool stored = zephrane::registry::RegWriteString(key.c_str(), "IPAddress", address) == 0 &&
                        zephrane::registry::RegWriteString(key.c_str(), "IPMask", mask) == 0;
    return stored ? 0 : -1;
}

} // namespace

std::string StoredAddressKey(const std::string &interfaceName)
{
    return kStoredAddressRoot + interfaceName;
}

const CardServices &SystemCardServices()
{
    static const CardServices services{nullptr,
                                       {nullptr, ListInterfaces, ListAddresses, ListDhcp},
                                       ScanBindings,
                                       Release,
                                       Renew,
                                       SetAddress,
                                       StoreAddressTexts,
                                       &SystemIcmp()};
    return services;
}

} // namespace pingwerk
