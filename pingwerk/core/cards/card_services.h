// card_services.h - what the adapter pages ask of the platform, as a table
// of functions: the stack and DHCP client (AdapterSource), the bindings,
// lease release and renewal, setting an address, storing the typed texts,
// and the ICMP layer for the check before a change.
#pragma once

#include <cstdint>
#include <vector>

#include "adapter_table.h"
#include "bindings.h"
#include "icmp.h"

namespace pingwerk {

struct CardServices {
    void *context;
    AdapterSource source;
    // Rebuilds the binding list; 0, or -1 when there is none to be had.
    int (*scanBindings)(void *context, std::vector<BindingEntry> &bindings);
    // 0 when the DHCP client gave the lease back, or got one.
    int (*release)(void *context, const AdapterEntry &card);
    int (*renew)(void *context, const AdapterEntry &card);
    // Sets address and mask on the card's interface; address 0 removes its
    // address. 0, or a negative errno.
    int (*setAddress)(void *context, const AdapterEntry &card, uint32_t address, uint32_t mask);
    // Keeps the typed texts as the binding's stored "IPAddress" and "IPMask".
    int (*storeAddressTexts)(void *context, const BindingEntry &binding, const char *address, const char *mask);
    const IcmpApi *icmp;
};

} // namespace pingwerk
