// bindings.h - the TCP/IP bindings of the machine and the lookup that finds
// the binding of an adapter, whose gateway the Card Info page shows and into
// whose settings a changed address is written.
//
// Here a binding is an interface that carries IPv4: its name, its driver
// name (the interface name, or "PPPMAC" for a point-to-point dial-up link),
// the address text it has now and its default gateway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pingwerk {

inline constexpr size_t kMaxBindings = 10;
inline constexpr const char *kDialUpDriverName = "PPPMAC";

struct BindingEntry {
    std::string devicePath;     // the interface name
    int interfaceIndex = 0;
    std::string driverName;     // matched against the adapter's description
    std::string ipAddress;      // dotted, "" when it has none
    std::string defaultGateway; // dotted, "" when it has none
};

// The binding of the adapter with this description and address text, or -1:
// 1. the first binding whose address is the adapter's (an address 0 names
//    no binding); 2. else, with j the last dial-up binding: the only binding,
//    or of exactly two with j the one that is not j; 3. else the first whose
//    driver name stands as a whole word in the description (case ignored).
int FindBinding(const std::vector<BindingEntry> &bindings, std::string_view description,
                std::string_view addressText);

} // namespace pingwerk
