// name_cache.h - the remote name cache: names this program learned from the
// node status replies of remote machines, each with the address it came
// from and the time it is kept until. Kept as text, one name a line, so
// that every run of the program sees the names earlier runs learned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "name_reply.h"
#include "node_status.h"

namespace pingwerk {

// How long a learned name is kept, in seconds.
inline constexpr int64_t kNameCacheLifetime = 600;

struct NameCacheEntry {
    char name[16];      // with the suffix byte
    uint16_t flags;
    uint32_t address;   // network order in memory
    int64_t expires;    // seconds since the epoch
};

class NameCache {
public:
    // Reads the text form; lines that do not parse, and names that expired
    // before now, are left out.
    void Load(std::string_view text, int64_t now);
    std::string Save() const;

    // Every name of a remote machine's table, learned at now: a name already
    // held for that address is renewed. When more than the reply area
    // shows are held, the ones that expire first are dropped.
    void Learn(const std::vector<NodeName> &names, uint32_t address, int64_t now);

    // The names for the reply area, newest first, the number being the
    // seconds each has left.
    std::vector<CachedName> Snapshot(int64_t now) const;

    const std::vector<NameCacheEntry> &entries() const { return entries_; }

private:
    std::vector<NameCacheEntry> entries_;
};

} // namespace pingwerk
