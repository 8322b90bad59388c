// pktlink_receiver.cpp - the pktlink side of the capture benchmark: binds
// an adapter, counts the frames its callback receives for SECONDS seconds,
// (or until SIGINT), and prints the count, the rate, the service's counters and the memory
// allocations made on the reader thread per frame (the delivery path is to
// make none).
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "pktlink.h"
#include "zephrane/version.h"

namespace {

std::atomic<std::thread::id> readerThread{};
std::atomic<uint64_t> readerAllocations{0};
std::atomic<uint64_t> frames{0};

int OnFrame(void *, uint32_t, uint32_t, const uint8_t *, uint32_t) {
    if (frames.fetch_add(1, std::memory_order_relaxed) == 0) readerThread = std::this_thread::get_id();
    return 0;
}

volatile sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

// Counts the allocations of the reader thread; every other thread allocates
// as usual.
void *operator new(size_t size) {
    if (readerThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        readerAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

int main(int argc, char **argv) {
    const char *usage =
        "Usage: pktlink_receiver ADAPTER SECONDS\n"
        "Counts the frames pktlink delivers from ADAPTER for SECONDS; prints the\n"
        "count, the rate, the service's counters and allocations per frame.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "pktlink_receiver", usage); status >= 0) {
        return status;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: pktlink_receiver ADAPTER SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    if (NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, OnFrame, nullptr) != 1) {
        std::fprintf(stderr, "pktlink_receiver: connect: %s\n", NmErrorText(NmGetLastError()));
        return 1;
    }
    if (NmBindAdapter(1, argv[1]) != 1) {
        std::fprintf(stderr, "pktlink_receiver: bind %s: %s\n", argv[1], NmErrorText(NmGetLastError()));
        NmDisconnectDriver(1);
        return 1;
    }
    // Ready: the benchmark script starts the traffic once it reads this.
    std::printf("ready\n");
    std::fflush(stdout);
    const double start = Now();
    double first = 0, last = 0;
    uint64_t seen = 0;
    while (interrupted == 0 && Now() - start < seconds) {
        usleep(1000);
        const uint64_t now = frames.load(std::memory_order_relaxed);
        if (now != seen) {
            if (seen == 0) first = Now();
            last = Now();
            seen = now;
        }
    }
    PktStatistics stats{};
    NmGetStatistics(1, &stats);
    NmUnbindAdapter(1);
    NmDisconnectDriver(1);
    const uint64_t total = frames.load();
    const double span = last - first;
    std::printf("delivered %llu frames, %.0f frames/s while they came; service dropped %llu (ring full), "
                "kernel dropped %llu; allocations on the reader thread per frame: %.3f\n",
                static_cast<unsigned long long>(total), span > 0 ? static_cast<double>(total) / span : 0.0,
                static_cast<unsigned long long>(stats.dropped), static_cast<unsigned long long>(stats.kernelDropped),
                total > 0 ? static_cast<double>(readerAllocations.load()) / static_cast<double>(total) : 0.0);
    return 0;
}
