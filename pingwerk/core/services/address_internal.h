// address_internal.h - the two halves of ParseAddress, for its own files.
#pragma once

#include <cstdint>
#include <string_view>

namespace pingwerk {

uint32_t ParseDottedAddress(std::string_view text);
// A host name to its first address within the lookup limit; 0 for none.
uint32_t ResolveHostName(std::string_view name);

} // namespace pingwerk
