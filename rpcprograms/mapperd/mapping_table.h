// mapping_table.h - the port mapper's table: the mappings in the order DUMP
// lists them, each with the owner that registered it, and the count of
// mappings registered by SET minus those removed by UNSET. One lock
// serialises every read and change, so the service loop's threads may call
// it at once.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "kvrpc.h"

namespace mapperd {

// Who made an entry: the port mapper itself, a user of this machine (known
// by uid), or a caller whose user could not be told.
struct Owner {
    enum class Kind { Mapper, User, Unknown };
    Kind kind = Kind::Unknown;
    uid_t uid = 0; // Kind::User only

    static Owner Mapper() { return {Kind::Mapper, 0}; }
    static Owner User(uid_t user) { return {Kind::User, user}; }
    static Owner Unknown() { return {Kind::Unknown, 0}; }
    bool IsRoot() const { return kind == Kind::User && uid == 0; }
    bool operator==(const Owner &) const = default;
};

// Entries the table holds at most; SET fails past it.
inline constexpr size_t kDefaultTableCapacity = 1024;
// Entries one owner other than root may hold, so that no local user can
// fill the table for the others; and the part of the table (an eighth)
// that only root may fill, so that root's services always find room.
inline constexpr size_t kOwnerShare = 256;
inline constexpr size_t kRootReserveDivisor = 8;

class MappingTable {
  public:
    explicit MappingTable(size_t capacity = kDefaultTableCapacity) : capacity_(capacity) {}

    // Start-up: the port mapper's own entries (owned by the mapper).
    void Append(const kvrpc::pmap &mapping);
    void Prepend(const kvrpc::pmap &mapping);

    // SET: 1 when the mapping was added for `owner`, or was there with the
    // same port; 0 for another port, a full table, or (for an owner other
    // than root) a full share or a table filled up to root's reserve.
    kvrpc::u_int Set(const kvrpc::pmap &mapping, Owner owner);
    // UNSET: removes every protocol's entry of (prog, vers) that `caller`
    // may remove: its own, or any but the mapper's when the caller is root.
    // 1 when any was removed.
    kvrpc::u_int Unset(kvrpc::u_int prog, kvrpc::u_int vers, Owner caller);
    // GETPORT: the port of exactly (prog, vers, prot), or 0.
    kvrpc::u_int GetPort(kvrpc::u_int prog, kvrpc::u_int vers, kvrpc::u_int prot) const;
    // CALLIT's target: (prog, vers) over UDP, else another UDP version of prog.
    std::optional<kvrpc::pmap> FindUdpTarget(kvrpc::u_int prog, kvrpc::u_int vers) const;
    // DUMP: a copy of the list in order.
    std::vector<kvrpc::pmap> Snapshot() const;
    int RegisteredCount() const;
    // Calls report(nothing registered) with the lock held, so that a SET or
    // UNSET on another service thread cannot come between reading the count
    // and setting the idle event from it.
    template <typename Report> void ReportIdle(Report report) const {
        std::lock_guard guard(lock_);
        report(registered_ == 0);
    }

  private:
    struct Entry {
        kvrpc::pmap mapping;
        Owner owner;
    };
    struct Found {
        const kvrpc::pmap *entry = nullptr; // exact match, or the last of prog and prot
        bool sameVersion = false;
    };
    // Walks the list: the first entry of (prog, vers, prot), else the last of (prog, prot).
    Found Find(kvrpc::u_int prog, kvrpc::u_int vers, kvrpc::u_int prot) const;
    // Whether `owner` may add one more entry; lock_ held.
    bool HasRoomFor(const Owner &owner) const;

    const size_t capacity_;
    mutable std::mutex lock_;
    std::vector<Entry> list_; // in DUMP order; guarded by lock_
    int registered_ = 0;            // guarded by lock_; never below 0
};

} // namespace mapperd
