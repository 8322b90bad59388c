// clear_bytes.cpp - ClearBytes, kept out of line (see the header).
#include "zephrane/clear_bytes.h"

#include <cstring>

namespace zephrane {

__attribute__((noipa)) void ClearBytes(void *p, size_t n) { std::memset(p, 0, n); }

} // namespace zephrane
