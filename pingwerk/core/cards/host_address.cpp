// host_address.cpp - the unicast host address test of the Change page.
#include "host_address.h"

#include <arpa/inet.h>

namespace pingwerk {

bool IsUnicastHostAddress(uint32_t address, uint32_t mask)
{
    const uint32_t host = ntohl(address);
    const uint32_t first = host >> 24;
    if (first == 0 || first == 127 || first >= 224)
        return false;
    // /31 and /32 have no broadcast address.
    const uint32_t hostBits = ~ntohl(mask);
    return hostBits < 3 || (host & hostBits) != hostBits;
}

} // namespace pingwerk
