// last_error.h - the calling thread's last-error value, through which the
// exports report why they failed.
#pragma once

#include <cstdint>

namespace pktlink::platform {

uint32_t GetLastError();
void SetLastError(uint32_t code);

} // namespace pktlink::platform
