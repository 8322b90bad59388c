// trace_names.h - a resolver for the Traceroute tests: the router 10.200.0.254
// is "gw.lab"; nothing else has a name.
#pragma once

#include <cstdio>

#include "address.h"

namespace pingwerk::testing {

constexpr uint32_t kRouter = 0xFE00C80Au;      // 10.200.0.254
constexpr uint32_t kDestination = 0x0201C80Au; // 10.200.1.2

inline bool ReverseOfLab(uint32_t address, char *name, size_t size) {
    if (address != kRouter) {
        return false;
    }
    std::snprintf(name, size, "gw.lab");
    return true;
}

inline constexpr NameResolver kLabNames{[](const char *) -> uint32_t { return 0; }, ReverseOfLab};

} // namespace pingwerk::testing
