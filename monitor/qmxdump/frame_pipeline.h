// frame_pipeline.h - qmxdump on three cores: one thread reads (and filters)
// frames, the calling thread decodes them in order, one at a time as the
// decoders require, and one thread formats and writes the output
// (row_recording.h). Frames and rows travel in a fixed set of blocks that go
// round, so memory stays flat and nothing is allocated per frame.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "capture_reader.h"

namespace qmx::dump {

// A fixed pool of blocks passed from one thread to another in order: the
// producer takes a free block, fills it and hands it on; the consumer takes
// the blocks in the order handed on and gives each back when done. Every
// member is guarded by lock_.
template <typename Block>
class BlockRound {
public:
    explicit BlockRound(std::vector<Block> &pool) {
        for (Block &block : pool) free_.push_back(&block);
    }
    // The producer's side; TakeFree waits for a block the consumer gave back.
    Block *TakeFree() {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [&] { return !free_.empty(); });
        Block *block = free_.front();
        free_.pop_front();
        return block;
    }
    void HandOn(Block *block) {
        std::lock_guard<std::mutex> guard(lock_);
        full_.push_back(block);
        ready_.notify_all();
    }
    // No more blocks come: TakeFull returns nullptr once the rest are taken.
    void Close() {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
        ready_.notify_all();
    }
    // The consumer's side.
    Block *TakeFull() {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [&] { return !full_.empty() || closed_; });
        if (full_.empty()) return nullptr;
        Block *block = full_.front();
        full_.pop_front();
        return block;
    }
    void GiveBack(Block *block) {
        std::lock_guard<std::mutex> guard(lock_);
        free_.push_back(block);
        ready_.notify_all();
    }
    // Waits until every block handed on has been given back.
    void Drain(size_t poolSize) {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [&] { return free_.size() == poolSize; });
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Block *> free_;
    std::deque<Block *> full_;
    bool closed_ = false;
};

// Frames read on one thread and decoded on the calling one, in order.
class FramePipeline {
public:
    using Take = std::function<void(const CaptureFrame &)>;
    // read runs on the reading thread and calls its argument for every frame
    // it keeps; it returns the run's status. decode gets those frames on the
    // calling thread, in the same order.
    static int Run(const std::function<int(const Take &)> &read, const Take &decode);
};

} // namespace qmx::dump
