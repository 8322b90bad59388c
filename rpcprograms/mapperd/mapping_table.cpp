// mapping_table.cpp - Find, SET, UNSET, GETPORT and DUMP on the mapping list.
#include "mapping_table.h"

#include <algorithm>

namespace mapperd {

using kvrpc::pmap;
using kvrpc::u_int;

void MappingTable::Append(const pmap &mapping) {
    std::lock_guard guard(lock_);
    list_.push_back({mapping, Owner::Mapper()});
}

void MappingTable::Prepend(const pmap &mapping) {
    std::lock_guard guard(lock_);
    list_.insert(list_.begin(), {mapping, Owner::Mapper()});
}

MappingTable::Found MappingTable::Find(u_int prog, u_int vers, u_int prot) const {
    Found found;
    for (const Entry &e : list_) {
        const pmap &entry = e.mapping;
        if (entry.pm_prog != prog || entry.pm_prot != prot) {
            continue;
        }
        found.entry = &entry;
        if (entry.pm_vers == vers) {
            found.sameVersion = true;
            break;
        }
    }
    return found;
}

u_int MappingTable::Set(const pmap &mapping, Owner owner) {
    std::lock_guard guard(lock_);
    const Found found = Find(mapping.pm_prog, mapping.pm_vers, mapping.pm_prot);
    if (found.sameVersion) {
        return found.entry->pm_port == mapping.pm_port ? 1 : 0;
    }
    if (!HasRoomFor(owner)) {
        return 0;
    }
    list_.push_back({mapping, owner});
    registered_ = std::max(registered_, 0) + 1;
    return 1;
}

bool MappingTable::HasRoomFor(const Owner &owner) const {
    if (list_.size() >= capacity_) {
        return false;
    }
    if (owner.IsRoot()) {
        return true;
    }
    if (list_.size() >= capacity_ - capacity_ / kRootReserveDivisor) {
        return false;
    }
    // Callers whose user cannot be told share one share between them.
    const auto held = std::count_if(list_.begin(), list_.end(), [&](const Entry &e) { return e.owner == owner; });
    return static_cast<size_t>(held) < kOwnerShare;
}

u_int MappingTable::Unset(u_int prog, u_int vers, Owner caller) {
    std::lock_guard guard(lock_);
    // The mapper's own entries stay whoever asks: without them nobody could
    // find the port mapper, and a forged request could take them.
    const auto mayRemove = [&](const Owner &owner) {
        return owner.kind != Owner::Kind::Mapper && (caller.IsRoot() || owner == caller);
    };
    const auto removed = std::erase_if(list_, [&](const Entry &e) {
        return e.mapping.pm_prog == prog && e.mapping.pm_vers == vers && mayRemove(e.owner);
    });
    // Guarded all the same: the idle shutdown waits for exactly 0.
    registered_ = std::max(0, registered_ - static_cast<int>(removed));
    return removed != 0 ? 1 : 0;
}

u_int MappingTable::GetPort(u_int prog, u_int vers, u_int prot) const {
    std::lock_guard guard(lock_);
    const Found found = Find(prog, vers, prot);
    return found.sameVersion ? found.entry->pm_port : 0;
}

std::optional<pmap> MappingTable::FindUdpTarget(u_int prog, u_int vers) const {
    std::lock_guard guard(lock_);
    const Found found = Find(prog, vers, IPPROTO_UDP);
    if (found.entry == nullptr) {
        return std::nullopt;
    }
    return *found.entry;
}

std::vector<pmap> MappingTable::Snapshot() const {
    std::lock_guard guard(lock_);
    std::vector<pmap> mappings;
    mappings.reserve(list_.size());
    for (const Entry &e : list_) {
        mappings.push_back(e.mapping);
    }
    return mappings;
}

int MappingTable::RegisteredCount() const {
    std::lock_guard guard(lock_);
    return registered_;
}

} // namespace mapperd
