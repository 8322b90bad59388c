// format_bench - nanoseconds per call of FormatText and of the C library's
// snprintf on the kinds of lines the decoders write, same run, same buffer.
// Prints figures only.
#include <chrono>
#include <cstdio>

#include "zephrane/bounded_format.h"
#include "zephrane/version.h"

namespace {

constexpr int kCalls = 2000000;
volatile unsigned gVarying = 192;  // keeps the arguments from being folded
int gSink;

template <typename Call>
double NanosecondsPerCall(Call call) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) gSink += call(static_cast<unsigned>(i));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

// One kind of line through both formatters.
#define LINE(label, format, ...)                                                                           \
    do {                                                                                                   \
        char text[256];                                                                                    \
        const double ours = NanosecondsPerCall(                                                            \
            [&]([[maybe_unused]] unsigned i) { return zephrane::FormatText(text, sizeof text, format, __VA_ARGS__); });      \
        const double theirs =                                                                              \
            NanosecondsPerCall([&]([[maybe_unused]] unsigned i) { return std::snprintf(text, sizeof text, format, __VA_ARGS__); }); \
        std::printf("%-34s %8.1f ns %8.1f ns %6.2f x\n", label, ours, theirs, theirs / ours);                 \
    } while (0)

} // namespace

int main(int argc, char **argv) {
    const char *usage =
        "Usage: format_bench\n"
        "Nanoseconds per call of the decoders' formatter and of snprintf on typical lines.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "format_bench", usage); status >= 0)
        return status;
    if (argc != 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::printf("%-34s %11s %11s %8s\n", "line", "FormatText", "snprintf", "ratio");
    LINE("IP address (%03u x4)", "    Source IP      : %03u.%03u.%03u.%03u", gVarying, 168u, i & 255, 1u);
    LINE("MAC address (%02X x6)", "%02X:%02X:%02X:%02X:%02X:%02X", gVarying, 2u, 3u, 4u, 5u, i & 255);
    LINE("number (%u)", "Total length   : %u", i);
    LINE("checksum (%04X)", "Checksum       : %04Xh", i & 0xFFFF);
    LINE("frame row (%8lu %02d %s)", "%8lu  %02d:%02d:%02d.%03d  %s", static_cast<unsigned long>(i), 10, 0,
         static_cast<int>(i % 60), static_cast<int>(i % 1000), "IP  src: 010.077.000.001  dest: 010.077.000.053");
    LINE("text (%s)", "Host Name        : %s", i % 2 != 0 ? "vm" : "workstation");
    LINE("literal only", "Parameter Request List%s", "");
    return gSink == 42 ? 1 : 0;
}
