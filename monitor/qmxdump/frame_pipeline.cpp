// frame_pipeline.cpp - the reading thread of qmxdump.
#include "frame_pipeline.h"

#include <cstring>

namespace qmx::dump {

namespace {

// Frames per batch and the bytes a batch holds: frames are at most the
// reader's 1514-byte buffer, so a batch is never cut short by its bytes
// before its count unless frames are long.
constexpr size_t kBatchFrames = 512;
constexpr size_t kBatchBytes = 1024 * 1024;
constexpr size_t kBatches = 4;

struct FrameBatch {
    std::vector<CaptureFrame> frames;  // data points into bytes
    std::vector<uint8_t> bytes;
    size_t used = 0;
    FrameBatch() {
        frames.reserve(kBatchFrames);
        bytes.resize(kBatchBytes);
    }
    bool Fits(size_t size) const { return frames.size() < kBatchFrames && used + size <= bytes.size(); }
    void Add(const CaptureFrame &frame) {
        CaptureFrame copy = frame;
        std::memcpy(bytes.data() + used, frame.data.data(), frame.data.size());
        copy.data = std::span<const uint8_t>(bytes.data() + used, frame.data.size());
        used += frame.data.size();
        frames.push_back(copy);
    }
    void Clear() {
        frames.clear();
        used = 0;
    }
};

} // namespace

int FramePipeline::Run(const std::function<int(const Take &)> &read, const Take &decode) {
    std::vector<FrameBatch> pool(kBatches);
    BlockRound<FrameBatch> round(pool);
    int result = 0;
    std::thread reader([&] {
        FrameBatch *batch = round.TakeFree();
        result = read([&](const CaptureFrame &frame) {
            if (!batch->Fits(frame.data.size())) {
                round.HandOn(batch);
                batch = round.TakeFree();
            }
            batch->Add(frame);
        });
        round.HandOn(batch);
        round.Close();
    });
    while (FrameBatch *batch = round.TakeFull()) {
        for (const CaptureFrame &frame : batch->frames) decode(frame);
        batch->Clear();
        round.GiveBack(batch);
    }
    reader.join();
    return result;
}

} // namespace qmx::dump
