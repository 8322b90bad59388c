// monitor_disk_capture.cpp - the monitor core's capture to disk on a live
// adapter, for capture_disk_bench.sh: the packet view captures to disk
// through the capture link (its own capture service, so that it can run
// beside qmxdump), until SIGINT, SIGTERM or SECONDS. Prints "ready" once
// bound and "written N frames" at the end.
//
// Usage: monitor_disk_capture ADAPTER OUT SECONDS
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture_link.h"
#include "packet_view.h"
#include "parser_table.h"
#include "quiet_window.h"
#include "zephrane/version.h"

int main(int argc, char **argv) {
    const char *usage =
        "Usage: monitor_disk_capture ADAPTER OUT SECONDS\n"
        "Captures ADAPTER to disk through the monitor's core into OUT until SIGINT,\n"
        "SIGTERM or SECONDS; says when it is bound and how many frames it wrote.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "monitor_disk_capture", usage); status >= 0) {
        return status;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: monitor_disk_capture ADAPTER OUT SECONDS\n");
        return 2;
    }
    // The reader thread that the bind creates inherits the blocked signals:
    // they are taken by sigtimedwait below only.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    bench::QuietWindow window;
    qmx::ParserTable table; // to disk nothing is decoded
    qmx::CaptureBuffer buffer;
    buffer.AllocateBuffer(1000, &window);
    qmx::PacketViewConfig config;
    config.workingFile = argv[2];
    qmx::PacketView view(table, buffer, window.ports(), config);
    qmx::CaptureLink link(buffer, "CoreBench" + std::to_string(getpid()));
    if (link.Connect() != 1) {
        std::fprintf(stderr, "monitor_disk_capture: cannot connect to the capture driver\n");
        return 1;
    }
    view.CaptureToDisk();
    std::string error;
    if (link.Bind(argv[1], &error) != 1) {
        std::fprintf(stderr, "monitor_disk_capture: cannot capture on %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (long left = std::atol(argv[3]); left > 0; --left) {
        timespec second{1, 0};
        if (sigtimedwait(&stops, nullptr, &second) > 0) break;
        std::string reason;
        if (!link.ServiceAlive(&reason)) {
            view.CaptureSourceLost(reason.c_str());
            break;
        }
    }
    link.Unbind();
    view.StopCapture();
    const std::string message = window.lastMessage();
    std::printf("written %u frames%s%s\n", view.frameCounter() - 1, message.empty() ? "" : "; ", message.c_str());
    return 0;
}
