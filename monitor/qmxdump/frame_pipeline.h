// frame_pipeline.h - qmxdump on three cores: one thread reads (and filters)
// frames, the calling thread decodes them in order, one at a time as the
// decoders require, and one thread formats and writes the output
// (row_recording.h). Frames and rows travel in a fixed set of blocks that go
// round, so memory stays flat and nothing is allocated per frame.
#pragma once

#include <atomic>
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
        if (full_.empty() && !closed_) {
            consumerWaiting_.store(true, std::memory_order_relaxed);
            ready_.wait(guard, [&] { return !full_.empty() || closed_; });
            consumerWaiting_.store(false, std::memory_order_relaxed);
        }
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
    // Whether the consumer is idle, waiting for a block; read without the
    // lock, as a hint to hand on a block before it is full.
    bool consumerWaiting() const { return consumerWaiting_.load(std::memory_order_relaxed); }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Block *> free_;
    std::deque<Block *> full_;
    bool closed_ = false;
    std::atomic<bool> consumerWaiting_{false};
};

// Frames read on a thread of its own and decoded on the calling one, in
// order. The reading starts when the pipeline is made, so that it runs while
// the calling thread prepares the decoding (loading the decoders).
class FramePipeline {
public:
    using Take = std::function<void(const CaptureFrame &)>;
    // read runs on the reading thread and calls take for every frame it
    // keeps; it returns the run's status, and may end early once stop is set.
    using Read = std::function<int(const Take &take, const std::atomic<bool> &stop)>;
    explicit FramePipeline(Read read);
    // Stops the reading when Finish was not called.
    ~FramePipeline();
    FramePipeline(const FramePipeline &) = delete;
    FramePipeline &operator=(const FramePipeline &) = delete;

    // Hands the frames kept to decode on the calling thread, in the order
    // read, until the reading ends; returns read's status.
    int Finish(const Take &decode);
    // The frames are not wanted after all: the reading is told to stop and
    // waited for, and what it kept is dropped.
    void Stop();

private:
    struct FrameBatch;
    void ReadAll(const Read &read);

    std::vector<FrameBatch> pool_;
    BlockRound<FrameBatch> round_;
    std::atomic<bool> stop_{false};
    int result_ = 0;
    std::thread thread_;
};

} // namespace qmx::dump
