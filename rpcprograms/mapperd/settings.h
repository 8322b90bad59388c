// settings.h - the port mapper's settings in the registry.
#pragma once

#include <cstdint>

namespace mapperd {

inline constexpr const char *kSettingsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\DLLS\\Rpc32\\Mapperd";
inline constexpr const char *kShutDownValue = "ShutDown";
inline constexpr uint32_t kDefaultShutDownSeconds = 5;
inline constexpr const char *kConnectionTimeoutValue = "ConnectionTimeout";
inline constexpr uint32_t kDefaultConnectionTimeoutSeconds = 30;

// The idle delay in seconds ("ShutDown"), the default when it is not set.
uint32_t ReadShutDownDelay();
// How long a TCP connection may stay quiet, in seconds ("ConnectionTimeout");
// the default when it is not set or 0.
uint32_t ReadConnectionTimeout();

} // namespace mapperd
