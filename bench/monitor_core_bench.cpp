// monitor_core_bench.cpp - figures of the monitor's core:
//  1. frames per second through StoreFrame -> capture ring -> capture file ->
//     decode chain (qpdetnt, qpdarp, qpdip, qpdtcp, qpdudp, details on) ->
//     row store with the row limit of 1000, while a GUI thread applies the
//     rows every 20 ms; allocations per frame;
//  2. the same frames captured to disk (ring and file path alone), with
//     their allocations per frame;
//  3. rows per second the row store takes while a reader applies and walks
//     every row again and again.
// Prints figures; asserts nothing.
//
// Usage: monitor_core_bench [FRAMES]   (default 1000000)
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture_buffer.h"
#include "chain_fixture.h"
#include "packet_view.h"
#include "row_store.h"
#include "sample_frames.h"
#include "counting_listener.h"
#include "quiet_window.h"
#include "allocation_counter.h"
#include "zephrane/version.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<std::vector<uint8_t>> SampleCapture() {
    std::vector<std::vector<uint8_t>> capture;
    for (const auto &sample : lt::kSampleFrames) capture.push_back(qmx::testing::Hex(sample.hex));
    return capture;
}

void CaptureRun(const char *title, bool toScreen, long frames, qmx::testing::DecoderChain &chain,
                const std::vector<std::vector<uint8_t>> &capture, const std::string &file) {
    bench::QuietWindow window;
    qmx::CaptureBuffer buffer;
    buffer.AllocateBuffer(1000, &window);
    qmx::PacketViewConfig config;
    config.maxScreenRows = 1000;
    config.workingFile = file;
    qmx::PacketView view(chain.table(), buffer, window.ports(), config);
    toScreen ? view.CaptureToScreen() : view.CaptureToDisk();

    std::atomic<bool> done{false};
    bench::CountingListener listener;
    long applies = 0;
    std::thread gui([&] {
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            view.rows().Apply(&listener);
            ++applies;
        }
    });
    // Warm-up: the row store's chunks and the writer's buffer fill once.
    for (long i = 0; i < 20000; ++i) {
        const auto &frame = capture[static_cast<size_t>(i) % capture.size()];
        qmx::CaptureBuffer::StoreFrame(&buffer, static_cast<uint32_t>(i), 0, frame.data(),
                                       static_cast<uint32_t>(frame.size()));
    }
    const long allocationsBefore = zephrane::bench::AllocationsSoFar();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        const auto &frame = capture[static_cast<size_t>(i) % capture.size()];
        qmx::CaptureBuffer::StoreFrame(&buffer, static_cast<uint32_t>(i), static_cast<uint32_t>(i), frame.data(),
                                       static_cast<uint32_t>(frame.size()));
    }
    const double seconds = Seconds(start);
    const long allocations = zephrane::bench::AllocationsSoFar() - allocationsBefore;
    done.store(true);
    gui.join();
    view.rows().Apply(&listener);
    const size_t rowsHeld = view.rows().rowsHeld();
    const uint32_t roots = view.rows().RootRows();
    view.StopCapture();
    struct stat status {};
    stat(file.c_str(), &status);
    std::printf("%-34s %10.0f frames/s  %9ld frames  %6.3f allocations/frame (the GUI thread's included)\n", title,
                static_cast<double>(frames) / seconds, frames, static_cast<double>(allocations) / static_cast<double>(frames));
    std::printf("%-34s file %lld bytes, %u top-level rows and %zu rows held, %ld applies, %ld notices\n", "",
                static_cast<long long>(status.st_size), roots, rowsHeld, applies, listener.notices);
}

void RowStoreRun(double seconds) {
    qmx::RowStore store;
    store.SetRowLimit(1000);
    std::atomic<bool> done{false};
    long walks = 0;
    long walked = 0;
    std::thread reader([&] {
        while (!done.load()) {
            store.Apply(nullptr);
            for (qmx::RowHandle row = store.FirstRow(); row != qmx::kNoRow; row = store.NextRow(row)) ++walked;
            ++walks;
        }
    });
    long rows = 0;
    const auto start = std::chrono::steady_clock::now();
    char text[80];
    for (uint32_t n = 0; Seconds(start) < seconds; ++n) {
        // A frame of ten rows: the top row, two layers, seven details.
        for (int burst = 0; burst < 64; ++burst, ++n) {
            std::snprintf(text, sizeof text, "%8u  00:00:00.000  ETHR  frame", n);
            const qmx::RowHandle root = store.InsertRow(qmx::kNoRow, text, 1, static_cast<int32_t>(n & 0x7FFFFFFF));
            const qmx::RowHandle ip = store.InsertRow(root, "IP  src 010.000.000.001", 3, qmx::PackItemData(14, 20));
            for (int i = 0; i < 4; ++i) store.InsertRow(ip, "Version: 4", 0, qmx::PackItemData(14 + i, 1));
            const qmx::RowHandle tcp = store.InsertRow(ip, "TCP  src port: 23", 4, qmx::PackItemData(34, 20));
            for (int i = 0; i < 3; ++i) store.InsertRow(tcp, "Flags: A", 0, qmx::PackItemData(34 + i, 1));
            rows += 10;
        }
    }
    const double took = Seconds(start);
    done.store(true);
    reader.join();
    std::printf("%-34s %10.0f rows/s    while a reader applied and walked %.0f times/s (%.0f rows/s walked)\n",
                "row store, limit 1000", static_cast<double>(rows) / took, static_cast<double>(walks) / took,
                static_cast<double>(walked) / took);
}

} // namespace


int main(int argc, char **argv) {
    const char *usage =
        "Usage: monitor_core_bench [FRAMES]   (default 1000000)\n"
        "Frames per second through the monitor's core (ring, capture file, decode\n"
        "chain, row store) to screen and to disk, and the allocations per frame.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "monitor_core_bench", usage); status >= 0) {
        return status;
    }
    long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (frames <= 0) frames = 1;
    qmx::testing::DecoderChain chain({"qpdetnt", "qpdarp", "qpdip", "qpdtcp", "qpdudp"});
    const auto capture = SampleCapture();
    char pattern[] = "/tmp/monitor-core-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string file = std::string(pattern) + "/ethernet.cap";
    CaptureRun("to screen (ring, file, decode, rows)", true, frames, chain, capture, file);
    CaptureRun("to disk (ring path and file)", false, frames * 4, chain, capture, file);
    RowStoreRun(2.0);
    std::filesystem::remove_all(pattern);
    return 0;
}
