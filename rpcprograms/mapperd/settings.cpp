// settings.cpp - reads the idle delay and the connection time-out once at start.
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

uint32_t ReadConnectionTimeout() {
    uint32_t seconds = 0;
    if (zephrane::registry::RegReadDword(kSettingsKey, kConnectionTimeoutValue, &seconds) != 0 || seconds == 0) {
        return kDefaultConnectionTimeoutSeconds;
    }
    return seconds;
}

} // namespace mapperd
