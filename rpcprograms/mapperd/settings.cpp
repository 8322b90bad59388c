// settings.cpp - reads the idle delay once at start.
#include "settings.h"

#include "zephrane/registry.h"

namespace mapperd {

uint32_t ReadShutDownDelay() {
    uint32_t seconds = 0;
    if (zephrane::registry::RegReadDword(kSettingsKey, kShutDownValue, &seconds) != 0) {
        return kDefaultShutDownSeconds;
    }
    return seconds;
}

} // namespace mapperd
