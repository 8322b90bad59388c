// host_address.h - which addresses a card may be given: unicast host
// addresses only. The Change page refuses the rest before it changes
// anything, while the other pages' parsing stays as it is.
#pragma once

#include <cstdint>

namespace pingwerk {

// False for 0.x.x.x ("this network"), 127.x.x.x (the loopback), class D
// (224 to 239, multicast) and class E (240 up, with 255.255.255.255), and for
// the broadcast address of the subnet the mask gives (a subnet of more than
// two addresses); true for any other address. Both in network order in
// memory, the mask one of leading ones.
bool IsUnicastHostAddress(uint32_t address, uint32_t mask);

} // namespace pingwerk
