// progress_meter.h - "how far through the file" on stderr, for large files
// read at a terminal.
#pragma once

#include <atomic>
#include <cstdint>

namespace qmx::dump {

class ProgressMeter {
public:
    // Shown only when stderr is a terminal and the file is at least this
    // large; smaller files are read before anyone would look.
    static constexpr int64_t kLargeFile = 32 * 1024 * 1024;

    // started false: nothing is shown before Start(), so that the reading
    // can begin while other messages are still to come.
    explicit ProgressMeter(int64_t fileSize, bool started = true);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter &) = delete;
    ProgressMeter &operator=(const ProgressMeter &) = delete;

    // Called with the file position after each frame (or after `frames`
    // frames); cheap between updates.
    void Update(int64_t position, uint32_t frames = 1) {
        if (!enabled_) return;
        const uint32_t before = calls_;
        calls_ += frames;
        if (before / kCallsPerCheck != calls_ / kCallsPerCheck && started_.load(std::memory_order_relaxed))
            Show(position);
    }
    // From now on the indication may show (Update runs on another thread).
    void Start() { started_.store(true, std::memory_order_relaxed); }
    // Removes the indication, so that later messages start on a clean line.
    void Finish();

private:
    static constexpr uint32_t kCallsPerCheck = 4096;
    void Show(int64_t position);

    bool enabled_ = false;
    bool shown_ = false;
    std::atomic<bool> started_;
    int64_t fileSize_;
    uint32_t calls_ = 0;
    int lastPercent_ = -1;
};

} // namespace qmx::dump
