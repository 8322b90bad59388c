// replay_source.h - the frames of a replay adapter: a capture file (the
// suite's own format or pcap) played at its recorded pace, or, in fast mode,
// as fast as the library drains the ring, waiting for room instead of
// dropping. Frames are stamped as they are delivered. At the end of the file
// the source stays quiet, like an idle link.
#pragma once

#include <memory>
#include <string>

#include "capture_reader.h"
#include "capture_source.h"
#include "day_clock.h"
#include "sniffer/adapter_list.h"

namespace sniffer {

class ReplaySource final : public CaptureSource {
public:
    // Opens the adapter's file. On failure: null, *error the errno value and
    // *problem a sentence for the user.
    static std::unique_ptr<ReplaySource> Open(const ReplayAdapter &adapter, bool fast, const DayClock &clock,
                                              int *error, std::string *problem);

    void Start() override;
    int pollDescriptor() const override { return -1; }
    int TimeoutMs() const override;
    void Run(FrameDelivery &delivery) override;
    std::array<uint8_t, 6> hardwareAddress() const override { return {}; }
    uint64_t TakeKernelDrops() override { return 0; }
    void FilterChanged(const AddressFilter &) override {}

private:
    ReplaySource(const ReplayAdapter &adapter, bool fast, const DayClock &clock)
        : adapter_(adapter), fast_(fast), clock_(clock) {}
    enum class Load { Held, Later, Ended };
    // Reads the next frame of the file into held_: Held, Ended at the end of
    // the file, or Later after a run of empty records (look again soon).
    Load LoadNext();
    // Monotonic milliseconds at which the held frame is due.
    int64_t DueMs() const { return startMs_ + heldOffsetMs_; }

    ReplayAdapter adapter_;
    bool fast_;
    DayClock clock_;
    qmx::CaptureReader reader_;
    qmx::CaptureFrame held_;
    bool holding_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool waitingForRoom_ = false;
    bool firstLoaded_ = false;
    int64_t startMs_ = 0;
    uint32_t firstTimestamp_ = 0;
    int64_t heldOffsetMs_ = 0; // the held frame's time after the first frame's
};

} // namespace sniffer
