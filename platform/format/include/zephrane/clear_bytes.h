// clear_bytes.h - zeroing a record of a few hundred bytes quickly.
#pragma once

#include <cstddef>

namespace zephrane {

// Sets n bytes at p to zero through the C library's memset. A memset of a
// constant size of a few hundred bytes, the size of the decoders' records,
// the compiler writes inline as a string store, whose start-up costs several
// times what the library's vector stores take; called here out of sight of
// the constant, the library does it.
void ClearBytes(void *p, size_t n);

} // namespace zephrane
