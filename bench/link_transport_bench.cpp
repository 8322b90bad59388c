// link_transport_bench.cpp - frames per second of the real link, network
// and transport plug-ins (qpdetnt, qpdarp, qpdip, qpdtcp, qpdudp) in the
// decode chain, with details on, over a synthetic capture of ARP, ICMP, TCP
// and UDP frames; also the allocations made per decoded frame.
//
// Usage: link_transport_bench [FRAMES]   (default 1000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chain_fixture.h"
#include "sample_frames.h"
#include "allocation_counter.h"
#include "zephrane/version.h"

namespace {

// Counts the rows and keeps their texts' first bytes, so the work cannot be
// optimised away; stores nothing.
class RowCounter : public qmx::RowSink {
public:
    qmx::RowHandle InsertRow(qmx::RowHandle, const char *text, int, int32_t) override {
        checksum_ += static_cast<unsigned char>(text[0]);
        return ++rows_;
    }
    unsigned long rows() const { return rows_; }
    unsigned long checksum() const { return checksum_; }

private:
    unsigned long rows_ = 0;
    unsigned long checksum_ = 0;
};

// The sample frames, with the client port of every TCP and UDP frame varied
// over 1024 to 3071 so that the UDP port table sees many pairs.
std::vector<std::vector<uint8_t>> SyntheticCapture(size_t size) {
    std::vector<std::vector<uint8_t>> capture;
    capture.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        std::vector<uint8_t> frame = qmx::testing::Hex(lt::kSampleFrames[i % lt::kSampleFrames.size()].hex);
        bool transport = frame.size() >= 38 && frame[12] == 0x08 && frame[13] == 0x00 &&
                         (frame[23] == 6 || frame[23] == 17) && (frame[14] & 0x0F) == 5;
        if (transport) {
            uint16_t port = static_cast<uint16_t>(1024 + i % 2048);
            frame[34] = static_cast<uint8_t>(port >> 8);
            frame[35] = static_cast<uint8_t>(port);
        }
        capture.push_back(std::move(frame));
    }
    return capture;
}

} // namespace


int main(int argc, char **argv) {
    const char *usage =
        "Usage: link_transport_bench [FRAMES]   (default 1000000)\n"
        "Frames per second of the link, network and transport plug-ins in the decode\n"
        "chain over a synthetic capture, and the allocations made per frame.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "link_transport_bench", usage); status >= 0) {
        return status;
    }
    long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (frames <= 0) frames = 1;
    qmx::testing::DecoderChain chain({"qpdetnt", "qpdarp", "qpdip", "qpdtcp", "qpdudp"});
    const auto capture = SyntheticCapture(4096);
    qmx::ViewSwitches switches; // every level shown, details on
    RowCounter sink;
    long allocationsBefore = zephrane::bench::AllocationsSoFar();
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        const auto &frame = capture[static_cast<size_t>(i) % capture.size()];
        chain.table().DecodeFrame(sink, switches, static_cast<uint32_t>(i), static_cast<uint32_t>(i), frame.data(),
                                  static_cast<int32_t>(frame.size()), static_cast<int32_t>(i));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long allocations = zephrane::bench::AllocationsSoFar() - allocationsBefore;
    std::printf("link/network/transport decoders: %d registered, details on\n", chain.entryCount());
    std::printf("%ld frames  %.3f s  %.0f frames/s  %.1f rows/frame  %.3f allocations/frame  (checksum %lu)\n",
                frames, seconds, static_cast<double>(frames) / seconds,
                static_cast<double>(sink.rows()) / static_cast<double>(frames),
                static_cast<double>(allocations) / static_cast<double>(frames), sink.checksum());
    return 0;
}
