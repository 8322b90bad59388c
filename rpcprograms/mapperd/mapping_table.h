// mapping_table.h - the port mapper's table: the mappings in the order DUMP
// lists them, and the count of mappings registered by SET minus those
// removed by UNSET. One lock serialises every read and change, so the
// service loop's threads may call it at once.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "kvrpc.h"

namespace mapperd {

class MappingTable {
  public:
    // Start-up: the port mapper's own entries.
    void Append(const kvrpc::pmap &mapping);
    void Prepend(const kvrpc::pmap &mapping);

    // SET: 1 when the mapping was added, or was there with the same port.
    kvrpc::u_int Set(const kvrpc::pmap &mapping);
    // UNSET: removes every protocol's entry of (prog, vers); 1 when any was removed.
    kvrpc::u_int Unset(kvrpc::u_int prog, kvrpc::u_int vers);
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
    struct Found {
        const kvrpc::pmap *entry = nullptr; // exact match, or the last of prog and prot
        bool sameVersion = false;
    };
    // Walks the list: the first entry of (prog, vers, prot), else the last of (prog, prot).
    Found Find(kvrpc::u_int prog, kvrpc::u_int vers, kvrpc::u_int prot) const;

    mutable std::mutex lock_;
    std::vector<kvrpc::pmap> list_; // in DUMP order; guarded by lock_
    int registered_ = 0;            // guarded by lock_; never below 0
};

} // namespace mapperd
