// pending_calls.cpp - the bounded list of unanswered RPC calls: a doubly
// linked list over a fixed node pool, newest first, oldest dropped when full.
#include "pending_calls.h"

#include <cassert>

namespace qmx::rpc {

PendingCalls::Index PendingCalls::AllocateNode() {
    if (freeList_ != kNone) {
        Index node = freeList_;
        freeList_ = nodes_[static_cast<size_t>(node)].older;
        return node;
    }
    if (neverUsed_ < kCapacity) return static_cast<Index>(neverUsed_++);
    // Full: the oldest call makes room for the new one.
    Index node = oldest_;
    Unlink(node);
    return node;
}

void PendingCalls::Unlink(Index node) {
    Node &n = nodes_[static_cast<size_t>(node)];
    if (n.newer != kNone) nodes_[static_cast<size_t>(n.newer)].older = n.older;
    else newest_ = n.older;
    if (n.older != kNone) nodes_[static_cast<size_t>(n.older)].newer = n.newer;
    else oldest_ = n.newer;
    --size_;
}

void PendingCalls::Record(const PendingCall &call) {
    Index node = AllocateNode();
    Node &n = nodes_[static_cast<size_t>(node)];
    n.call = call;
    n.newer = kNone;
    n.older = newest_;
    if (newest_ != kNone) nodes_[static_cast<size_t>(newest_)].newer = node;
    newest_ = node;
    if (oldest_ == kNone) oldest_ = node;
    ++size_;
    assert(size_ <= kCapacity);
}

std::optional<PendingCall> PendingCalls::Take(uint32_t xid) {
    for (Index node = newest_; node != kNone; node = nodes_[static_cast<size_t>(node)].older) {
        Node &n = nodes_[static_cast<size_t>(node)];
        if (n.call.xid != xid) continue;
        PendingCall found = n.call;
        Unlink(node);
        n.older = freeList_;
        freeList_ = node;
        return found;
    }
    return std::nullopt;
}

PendingCalls &ThePendingCalls() {
    static PendingCalls calls;
    return calls;
}

} // namespace qmx::rpc
