// frame_pipeline.cpp - the reading and the writing threads of qmxdump.
#include "frame_pipeline.h"

#include <cerrno>
#include <cstring>

#include "capture_file.h"

namespace qmx::dump {

namespace {

// Output blocks in flight: enough for the writer to work while the decoder
// fills the next one.
constexpr size_t kOutputBlocks = 4;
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

BlockWriter::BlockWriter(int fd, size_t blockSize) : fd_(fd), pool_(kOutputBlocks) {
    for (Block &block : pool_) block.bytes.resize(blockSize);
    thread_ = std::thread([this] { Write(); });
}

BlockWriter::~BlockWriter() {
    round_.Close();
    thread_.join();
}

std::vector<char> BlockWriter::Exchange(std::vector<char> &&full, size_t used) {
    Block *empty = round_.TakeFree();
    std::vector<char> result = std::move(empty->bytes);
    empty->bytes = std::move(full);
    empty->used = used;
    round_.HandOn(empty);
    return result;
}

void BlockWriter::Write() {
    while (Block *block = round_.TakeFull()) {
        if (block->used > 0 && !failed() && !WriteFully(fd_, block->bytes.data(), block->used)) {
            std::lock_guard<std::mutex> guard(stateLock_);
            failed_ = true;
            error_ = errno;
        }
        round_.GiveBack(block);
    }
}

bool BlockWriter::Wait() {
    round_.Drain(pool_.size());
    return !failed();
}

bool BlockWriter::failed() {
    std::lock_guard<std::mutex> guard(stateLock_);
    return failed_;
}

int BlockWriter::error() {
    std::lock_guard<std::mutex> guard(stateLock_);
    return error_;
}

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
