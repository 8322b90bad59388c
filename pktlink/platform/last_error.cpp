// last_error.cpp - one last-error word per thread.
#include "last_error.h"

namespace pktlink::platform {
namespace {
thread_local uint32_t lastError = 0;
}

uint32_t GetLastError() { return lastError; }
void SetLastError(uint32_t code) { lastError = code; }

} // namespace pktlink::platform
