// name_reply.h - the 512-byte reply area of the name client: a name table
// (local or remote) or the remote name cache, laid out as the NBT page reads
// it, and the page's rows made from such an area.
//
// Layout: a 16-bit name count at offset 58, then from offset 60 either
// 18-byte table entries (15-byte blank-padded name, suffix, 16-bit flags) or
// 27-byte cache entries (16-byte name with suffix, 16-bit flags, one unused
// byte, the address as a 32-bit number in host order, a 32-bit number).
// The area's numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "node_status.h"

namespace pingwerk {

inline constexpr size_t kNameReplySize = 512;
inline constexpr size_t kNameCountOffset = 58;
inline constexpr size_t kNameEntriesOffset = 60;
inline constexpr size_t kTableEntrySize = 18;
inline constexpr size_t kCacheEntrySize = 27;
inline constexpr size_t kMaxCacheNames = (kNameReplySize - kNameEntriesOffset) / kCacheEntrySize;
static_assert((kNameReplySize - kNameEntriesOffset) / kTableEntrySize == kMaxTableNames);
// A count above this is taken as garbage: the list stays empty.
inline constexpr uint16_t kMaxListedCount = 100;

// One name of the remote name cache.
struct CachedName {
    char name[16];     // with the suffix byte
    uint16_t flags;
    uint32_t address;  // network order in memory, as every address of pingwerk
    uint32_t number;   // shown in decimal: the seconds the name has left
};

// Clears the area and writes the names (at most kMaxTableNames).
void WriteNameTable(const std::vector<NodeName> &names, std::span<uint8_t, kNameReplySize> reply);
// Clears the area and writes the cache (at most kMaxCacheNames).
void WriteNameCache(const std::vector<CachedName> &names, std::span<uint8_t, kNameReplySize> reply);

// The rows of a name table area, "\t%04X\t%s\t%s" (flags, name without its
// trailing blanks, name type), sorted as the page's list sorts them. Empty
// when the count is 0 or above 100; only the entries the area holds are read.
std::vector<std::string> ListNameTable(std::span<const uint8_t> reply);
// The rows of a cache area, "\t%04X\t%s\t%s\t%d" (flags, name, address, number).
std::vector<std::string> ListNameCache(std::span<const uint8_t> reply);

// The page's list order: by the text without regard to case, then bytewise.
void SortRows(std::vector<std::string> &rows);

} // namespace pingwerk
