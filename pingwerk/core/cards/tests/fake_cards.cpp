// fake_cards.cpp - the played machine behind CardServices.
#include "fake_cards.h"

#include <arpa/inet.h>

namespace pingwerk::testing {
namespace {

FakeCards &Self(void *context) { return *static_cast<FakeCards *>(context); }

int ListInterfaces(void *context, std::vector<InterfaceRecord> &out)
{
    if (Self(context).stackMissing)
        return -1;
    for (const FakeInterface &i : Self(context).interfaces)
        out.push_back(i.record);
    return 0;
}

int ListAddresses(void *context, std::vector<AddressRecord> &out)
{
    for (const FakeInterface &i : Self(context).interfaces)
        out.insert(out.end(), i.addresses.begin(), i.addresses.end());
    return 0;
}

int ListDhcp(void *context, std::vector<DhcpRecord> &out)
{
    if (Self(context).dhcpMissing)
        return -1;
    for (const FakeInterface &i : Self(context).interfaces)
        if (i.dhcpManaged)
            out.push_back({i.record.index, i.leaseAddress, i.leaseServer});
    return 0;
}

int ScanBindings(void *context, std::vector<BindingEntry> &out)
{
    for (const FakeInterface &i : Self(context).interfaces) {
        if (i.bindingName.empty())
            continue;
        BindingEntry binding;
        binding.devicePath = i.bindingName;
        binding.interfaceIndex = static_cast<int>(i.record.index);
        binding.driverName = i.bindingName;
        in_addr a{};
        if (!i.addresses.empty()) {
            a.s_addr = i.addresses.front().address;
            binding.ipAddress = inet_ntoa(a);
        }
        binding.defaultGateway = i.gateway;
        out.push_back(binding);
    }
    return 0;
}

int Release(void *context, const AdapterEntry &card)
{
    FakeCards &self = Self(context);
    self.calls.push_back("release " + std::to_string(card.interfaceIndex));
    if (FakeInterface *i = self.Find(card.interfaceIndex)) {
        i->leaseAddress = 0;
        i->leaseServer = 0;
        i->addresses.clear();
    }
    return 0;
}

int Renew(void *context, const AdapterEntry &card)
{
    FakeCards &self = Self(context);
    self.calls.push_back("renew " + std::to_string(card.interfaceIndex));
    if (self.duringRenew)
        self.duringRenew();
    if (!self.renewWorks)
        return -1;
    if (FakeInterface *i = self.Find(card.interfaceIndex); i && self.renewAddress != 0) {
        i->leaseAddress = self.renewAddress;
        i->leaseServer = Ip("10.0.0.1");
        i->addresses = {{self.renewAddress, i->record.index, Ip("255.255.255.0")}};
    }
    return 0;
}

int SetAddress(void *context, const AdapterEntry &card, uint32_t address, uint32_t mask)
{
    FakeCards &self = Self(context);
    self.calls.push_back("set " + std::to_string(card.interfaceIndex));
    self.sets.push_back({card.interfaceIndex, address, mask});
    if (self.setResult != 0)
        return self.setResult;
    if (FakeInterface *i = self.Find(card.interfaceIndex)) {
        i->addresses.clear();
        if (address != 0)
            i->addresses.push_back({address, i->record.index, mask});
    }
    return 0;
}

int Store(void *context, const BindingEntry &binding, const char *address, const char *mask)
{
    Self(context).stored.push_back(binding.devicePath + " " + address + " " + mask);
    return 0;
}

void StatusShown(void *context, const char *status)
{
    Self(context).shownStatuses.push_back(status);
}

} // namespace

FakeCards::FakeCards(const IcmpApi &icmp)
    : services_{this, {this, ListInterfaces, ListAddresses, ListDhcp}, ScanBindings, Release, Renew, SetAddress,
                Store, &icmp}
{
}

ChangeProgress FakeCards::progress()
{
    ChangeProgress progress;
    progress.context = this;
    progress.statusShown = StatusShown;
    return progress;
}

FakeInterface *FakeCards::Find(uint32_t index)
{
    for (FakeInterface &i : interfaces)
        if (i.record.index == index)
            return &i;
    return nullptr;
}

uint32_t Ip(const char *text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

} // namespace pingwerk::testing
