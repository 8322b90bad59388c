// frame_pipeline.cpp - the reading thread of qmxdump.
#include "frame_pipeline.h"

#include <cstring>
#include <memory>

namespace qmx::dump {

namespace {

// Frames per batch and the bytes a batch holds: frames are at most the
// reader's 1514-byte buffer, so a batch is never cut short by its bytes
// before its count unless frames are long.
constexpr size_t kBatchFrames = 512;
constexpr size_t kBatchBytes = 1024 * 1024;
constexpr size_t kBatches = 4;
// A batch is handed on before it is full when the decoding waits and the
// batch's frames span this much of the file: with a filter that keeps few
// frames, a full batch would hold back a large part of the file's frames
// until the reading is nearly done, and their decoding after it.
constexpr int64_t kEagerSpan = 1024 * 1024;

} // namespace

struct FramePipeline::FrameBatch {
    std::vector<CaptureFrame> frames; // data points into bytes
    // Not zero-filled: the pages are touched only as frames fill them, so
    // that a run with few frames kept faults in little.
    std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(kBatchBytes);
    size_t used = 0;
    FrameBatch() { frames.reserve(kBatchFrames); }
    bool Fits(size_t size) const { return frames.size() < kBatchFrames && used + size <= kBatchBytes; }
    void Add(const CaptureFrame &frame) {
        CaptureFrame copy = frame;
        std::memcpy(bytes.get() + used, frame.data.data(), frame.data.size());
        copy.data = std::span<const uint8_t>(bytes.get() + used, frame.data.size());
        used += frame.data.size();
        frames.push_back(copy);
    }
    int64_t span() const { return frames.back().offset - frames.front().offset; }
    void Clear() {
        frames.clear();
        used = 0;
    }
};

FramePipeline::FramePipeline(Read read) : pool_(kBatches), round_(pool_) {
    thread_ = std::thread([this, read = std::move(read)] { ReadAll(read); });
}

FramePipeline::~FramePipeline() { Stop(); }

void FramePipeline::ReadAll(const Read &read) {
    FrameBatch *batch = nullptr;
    result_ = read(
        [&](const CaptureFrame &frame) {
            if (stop_.load(std::memory_order_relaxed)) return;
            if (batch != nullptr && !batch->Fits(frame.data.size())) {
                round_.HandOn(batch);
                batch = nullptr;
            }
            if (batch == nullptr) batch = round_.TakeFree();
            batch->Add(frame);
            if (batch->span() >= kEagerSpan && round_.consumerWaiting()) {
                round_.HandOn(batch);
                batch = nullptr;
            }
        },
        stop_);
    if (batch != nullptr) round_.HandOn(batch);
    round_.Close();
}

int FramePipeline::Finish(const Take &decode) {
    if (!thread_.joinable()) return result_;
    while (FrameBatch *batch = round_.TakeFull()) {
        if (decode)
            for (const CaptureFrame &frame : batch->frames) decode(frame);
        batch->Clear();
        round_.GiveBack(batch);
    }
    thread_.join();
    return result_;
}

void FramePipeline::Stop() {
    stop_.store(true, std::memory_order_relaxed);
    Finish(nullptr);
}

} // namespace qmx::dump
