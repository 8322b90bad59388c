// pending_calls.h - the RPC calls seen and not yet answered, matched to
// their replies by transaction id, newest first.
//
// The list is bounded: it holds the newest kCapacity calls and drops the
// oldest when a new call arrives while it is full, so a capture full of
// unanswered calls cannot grow memory without limit. Its nodes live in a
// fixed pool inside the object, so recording a call never allocates.
//
// Threads: none of its own; the host serialises every call into the plug-in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qmx::rpc {

struct PendingCall {
    uint32_t xid;
    uint32_t program;
    uint32_t version;
    int32_t procedure;
};

class PendingCalls {
public:
    static constexpr size_t kCapacity = 4096;

    // Records a call as the newest; when full, the oldest call is dropped.
    void Record(const PendingCall &call);
    // Unlinks and returns the newest call with this xid, if any.
    std::optional<PendingCall> Take(uint32_t xid);
    size_t size() const { return size_; }

private:
    using Index = int32_t;
    static constexpr Index kNone = -1;
    struct Node {
        PendingCall call;
        Index newer;
        Index older;
    };
    Index AllocateNode();
    void Unlink(Index node);

    std::array<Node, kCapacity> nodes_{};
    Index newest_ = kNone;
    Index oldest_ = kNone;
    Index freeList_ = kNone; // nodes freed by answered calls, linked by older
    size_t neverUsed_ = 0;   // nodes_[neverUsed_..] have not been used yet
    size_t size_ = 0;
};

// The plug-in's one list, shared by its RPC summary and its test hook.
PendingCalls &ThePendingCalls();

} // namespace qmx::rpc
