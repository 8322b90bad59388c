// pktcat.cpp - a small example of pktlink: lists the adapters, or binds one
// and prints a line per frame (or only the counts), then the service's
// counters. What a command-line capture needs to call, in order.
#include <arpa/inet.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pktlink.h"
#include "sniffer/shown_text.h"
#include "zephrane/version.h"

namespace {

const char kUsage[] =
    "usage: pktcat --list [--driver NAME]\n"
    "       pktcat --help | --version\n"
    "       pktcat [--driver NAME] [--count N] [--seconds S] [--quiet]\n"
    "              [--mac-a MAC] [--mac-b MAC] [--ip-a IP] [--ip-b IP] ADAPTER\n"
    "Lists the capture adapters, or binds ADAPTER and prints one line per frame\n"
    "(sequence, time, length; only the counts with --quiet) until N frames, S\n"
    "seconds or Ctrl-C, then the capture service's counters.\n";

struct Capture {
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> bytes{0};
    bool quiet = false;
};

volatile sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

int OnFrame(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t * /*data*/, uint32_t length) {
    auto *capture = static_cast<Capture *>(context);
    capture->frames.fetch_add(1, std::memory_order_relaxed);
    capture->bytes.fetch_add(length, std::memory_order_relaxed);
    if (!capture->quiet) {
        const uint32_t s = timestamp / 1000;
        std::printf("%u %02u:%02u:%02u.%03u %u\n", sequence, s / 3600 % 24, s / 60 % 60, s % 60, timestamp % 1000,
                    length);
    }
    return 0;
}

int Failed(const char *what) {
    const uint32_t code = NmGetLastError();
    std::fprintf(stderr, "pktcat: %s: %s (%#x)\n", what, NmErrorText(code), code);
    return 1;
}

bool ParseMac(const char *text, uint8_t out[6]) {
    unsigned b[6];
    char end;
    if (std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &end) != 6)
        return false;
    for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(b[i]);
    return true;
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int ListAdapters(const char *driver) {
    // The list needs the platform of a connect attempt; a failed attempt
    // still gives it.
    const int handle = NmConnectDriver(driver, nullptr, nullptr, nullptr);
    if (handle == 0) Failed("connect (listing anyway)");
    char name[PKTLINK_NAME_SIZE];
    char description[PKTLINK_NAME_SIZE];
    // Names and descriptions come from outside (interface names, the
    // registry's replay files): printed with their terminal controls escaped.
    for (int mode = ADAPTER_FIRST; NmGetAdapter(1, mode, name, description) == 1; mode = ADAPTER_NEXT)
        std::printf("%s - %s\n", sniffer::ShownText(name).c_str(), sniffer::ShownText(description).c_str());
    NmGetAdapter(1, ADAPTER_CLOSE, nullptr, nullptr);
    if (handle != 0) NmDisconnectDriver(handle);
    return 0;
}

struct FilterItem {
    int kind;
    uint8_t value[6];
};

} // namespace

int main(int argc, char **argv) {
    if (zephrane::AsksForVersion(argc, argv)) return zephrane::PrintVersion("pktcat");
    const char *driver = PKTLINK_DRIVER_NAME;
    const char *adapter = nullptr;
    bool list = false;
    unsigned long long count = 0;
    double seconds = 0;
    Capture capture;
    FilterItem filters[4];
    int filterCount = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto addFilter = [&](int kind, bool mac) {
            FilterItem item{kind, {}};
            bool ok = value != nullptr && filterCount < 4 &&
                      (mac ? ParseMac(value, item.value) : inet_pton(AF_INET, value, item.value) == 1);
            if (ok) filters[filterCount++] = item;
            ++i;
            return ok;
        };
        bool ok = true;
        if (std::strcmp(arg, "--list") == 0) {
            list = true;
        } else if (std::strcmp(arg, "--quiet") == 0) {
            capture.quiet = true;
        } else if (std::strcmp(arg, "--driver") == 0 && value != nullptr) {
            driver = value;
            ++i;
        } else if (std::strcmp(arg, "--count") == 0 && value != nullptr) {
            count = std::strtoull(value, nullptr, 10);
            ++i;
        } else if (std::strcmp(arg, "--seconds") == 0 && value != nullptr) {
            seconds = std::strtod(value, nullptr);
            ++i;
        } else if (std::strcmp(arg, "--mac-a") == 0) {
            ok = addFilter(FILTER_MAC_A, true);
        } else if (std::strcmp(arg, "--mac-b") == 0) {
            ok = addFilter(FILTER_MAC_B, true);
        } else if (std::strcmp(arg, "--ip-a") == 0) {
            ok = addFilter(FILTER_IP_A, false);
        } else if (std::strcmp(arg, "--ip-b") == 0) {
            ok = addFilter(FILTER_IP_B, false);
        } else if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg[0] != '-' && adapter == nullptr) {
            adapter = arg;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "pktcat: bad argument %s\n%s", sniffer::ShownText(arg).c_str(), kUsage);
            return 2;
        }
    }
    if (list) return ListAdapters(driver);
    if (adapter == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const int handle = NmConnectDriver(driver, nullptr, OnFrame, &capture);
    if (handle == 0) return Failed("connect");
    for (int f = 0; f < filterCount; ++f) {
        if (NmSetFilter(handle, filters[f].kind, filters[f].value) != 1) {
            Failed("set filter");
            NmDisconnectDriver(handle);
            return 1;
        }
    }
    if (NmBindAdapter(handle, adapter) != 1) {
        Failed("bind");
        NmDisconnectDriver(handle);
        return 1;
    }
    const double start = Now();
    while (interrupted == 0 && (count == 0 || capture.frames.load() < count) &&
           (seconds <= 0 || Now() - start < seconds)) {
        usleep(20000);
    }
    const double elapsed = Now() - start;
    PktStatistics stats{};
    const int haveStats = NmGetStatistics(handle, &stats);
    NmUnbindAdapter(handle);
    NmDisconnectDriver(handle);
    std::fflush(stdout);
    const uint64_t frames = capture.frames.load();
    std::fprintf(stderr, "pktcat: %llu frames (%llu bytes) in %.3f s, %.0f frames/s\n",
                 static_cast<unsigned long long>(frames), static_cast<unsigned long long>(capture.bytes.load()),
                 elapsed, elapsed > 0 ? static_cast<double>(frames) / elapsed : 0.0);
    if (haveStats == 1) {
        std::fprintf(stderr,
                     "pktcat: service: received %llu, filtered %llu, delivered %llu, dropped %llu (ring full), "
                     "%llu by the kernel\n",
                     static_cast<unsigned long long>(stats.received), static_cast<unsigned long long>(stats.filtered),
                     static_cast<unsigned long long>(stats.delivered), static_cast<unsigned long long>(stats.dropped),
                     static_cast<unsigned long long>(stats.kernelDropped));
    }
    return 0;
}
