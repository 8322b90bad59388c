// row_store_page_bench.cpp - one large page of a capture file in the packet
// view: the demo sample's frames repeated to FRAMES frames (200,000 by
// default), MaxDiskRows that many, every shipped decoder, details on. Opens
// the page (read, decode into the row store, publish to a model that counts
// the notices), then prints the time it took, the rows, the heap the row
// store holds for them (bytes a row) and the rows' text bytes.
// Prints figures; asserts nothing.
//
// Usage: row_store_page_bench [FRAMES]
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "capture_buffer.h"
#include "chain_fixture.h"
#include "packet_view.h"
#include "counting_listener.h"
#include "quiet_window.h"
#include "repeated_capture.h"
#include "zephrane/version.h"

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

} // namespace

int main(int argc, char **argv) {
    const char *usage =
        "Usage: row_store_page_bench [FRAMES]   (default 200000)\n"
        "Opens one page of FRAMES frames (the demo sample repeated) in the packet\n"
        "view and prints the time, the rows and the row store's bytes a row.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "row_store_page_bench", usage); status >= 0) {
        return status;
    }
    const long asked = argc > 1 ? std::atol(argv[1]) : 200000;
    const uint32_t frames = static_cast<uint32_t>(asked > 0 ? asked : 1);
    char pattern[] = "/tmp/row-store-page-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string file = std::string(pattern) + "/page.qmx";
    if (!bench::WriteRepeatedCapture(QMX_SAMPLES_DIR "/demo.qmx", file, frames)) return 1;

    qmx::testing::DecoderChain chain({"qpdetnt", "qpdarp", "qpdip", "qpdtcp", "qpdudp", "qpdrpc", "qpddhcp",
                                      "qpdbtp", "qpdftp", "qpdhttp", "qpdnntp", "qpdpop", "qpdsmtp", "qpdsock",
                                      "qpdteln", "qpdtftp"});
    bench::QuietWindow window;
    qmx::CaptureBuffer buffer;
    qmx::PacketViewConfig config;
    config.rowsPerPage = frames;
    config.workingFile = std::string(pattern) + "/ethernet.cap";
    {
        qmx::PacketView view(chain.table(), buffer, window.ports(), config);
        bench::CountingListener listener;
        const size_t heapBefore = HeapInUse();
        const auto start = std::chrono::steady_clock::now();
        view.OpenCaptureView(file.c_str(), qmx::PageRequest::First);
        view.WaitForPage();
        view.rows().Apply(&listener);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t heap = HeapInUse() - heapBefore;
        const size_t rows = view.rows().rowsHeld();
        size_t textBytes = 0;
        char text[qmx::kRowTextSize];
        for (qmx::RowHandle row = view.rows().FirstRow(); row != qmx::kNoRow; row = view.rows().NextRow(row))
            textBytes += view.rows().CopyText(row, text, sizeof text);
        std::printf("page of %u frames: opened in %.3f s (read, decode, publish; %ld notices)\n", frames, seconds,
                    listener.notices);
        std::printf("%zu rows (%u top-level), %.1f text bytes a row\n", rows, view.rows().RootRows(),
                    rows > 0 ? static_cast<double>(textBytes) / static_cast<double>(rows) : 0.0);
        std::printf("row store heap: %.1f MB, %.1f bytes a row\n", static_cast<double>(heap) / 1e6,
                    rows > 0 ? static_cast<double>(heap) / static_cast<double>(rows) : 0.0);
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
