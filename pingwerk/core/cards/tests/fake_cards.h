// fake_cards.h - a machine the adapter pages' tests play: its interfaces,
// addresses and DHCP leases, with every release, renewal, address change
// and stored text recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "card_services.h"
#include "change_ip_page.h"

namespace pingwerk::testing {

struct FakeInterface {
    InterfaceRecord record;
    std::vector<AddressRecord> addresses;
    bool dhcpManaged = false;
    uint32_t leaseAddress = 0;
    uint32_t leaseServer = 0;
    std::string bindingName; // "" for no binding
    std::string gateway;
};

struct SetCall {
    uint16_t interfaceIndex;
    uint32_t address, mask;
};

class FakeCards {
public:
    explicit FakeCards(const IcmpApi &icmp);

    std::vector<FakeInterface> interfaces;
    bool stackMissing = false;
    bool dhcpMissing = false;
    int setResult = 0;        // what setAddress answers
    bool renewWorks = true;
    std::function<void()> duringRenew; // runs while a renewal waits for its server
    uint32_t renewAddress = 0; // the lease a renewal gives, 0 for none
    std::vector<std::string> calls; // "release 3", "renew 3", "set 3", ...
    std::vector<SetCall> sets;
    std::vector<std::string> stored; // "eth0 10.0.0.9 255.255.255.0"
    std::vector<std::string> shownStatuses;

    const CardServices &services() const { return services_; }
    // Records the Status texts a change shows before a long wait in shownStatuses.
    ChangeProgress progress();
    FakeInterface *Find(uint32_t index);

private:
    CardServices services_;
};

// Addresses as the program keeps them, from dotted text.
uint32_t Ip(const char *text);

} // namespace pingwerk::testing
