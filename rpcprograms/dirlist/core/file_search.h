// file_search.h - the search behind DIRLIST's list procedure, with the
// semantics of a find-first/find-next walk: wildcards `*` and `?` in the
// last path component only, a path without wildcards matches itself, and
// matches come in the order the directory yields them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kvrpc.h"

namespace zephrane::dirlist {

// The most entries one Listing carries: as many of the longest entries
// (size word, 256-byte name with its length, the flag before it) as fit in
// one UDP datagram beside the reply header, the status and the end flag.
inline constexpr size_t kReplyOverheadBytes = 24 + 4 + 4;
inline constexpr size_t kLongestEntryBytes = 4 + 4 + 256 + 4;
inline constexpr size_t kMaxListingEntries = (kvrpc::kMaxUdpDatagram - kReplyOverheadBytes) / kLongestEntryBytes;
static_assert(kMaxListingEntries == 244);

struct FoundFile {
    std::string name; // the last path component
    int32_t size;     // the low 32 bits of the size; 0 for a directory
};

// Whether `name` matches `pattern`, where `*` stands for any run of
// characters (also none) and `?` for exactly one. Case counts.
bool MatchesWildcards(std::string_view name, std::string_view pattern);

// The files matching `pattern`: the first match and further ones while
// fewer than `count` are found, so one at least when anything matches (also
// for a count of 0 or below), never more than kMaxListingEntries. Nothing
// when nothing matches or the pattern is invalid (empty, ending in '/', or
// with wildcards before the last component).
std::vector<FoundFile> FindFiles(std::string_view pattern, int32_t count);

} // namespace zephrane::dirlist
