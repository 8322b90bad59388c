// decode_chain_bench.cpp - frames per second of the decode chain itself,
// over the small test plug-ins (so the figure is the host's cost), with
// details on and off, and the allocations made per frame.
//
// Usage: decode_chain_bench [FRAMES]   (default 2000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "chain_fixture.h"
#include "allocation_counter.h"
#include "zephrane/version.h"


namespace {

struct CountingSink : qmx::RowSink {
    qmx::RowHandle InsertRow(qmx::RowHandle, const char *text, int, int32_t) override {
        bytes += text[0];
        return ++rows;
    }
    qmx::RowHandle rows = 0;
    long bytes = 0;
};

void Run(qmx::ParserTable &table, bool details, long frames) {
    // LNK -> NET -> APP, LNK -> NET -> ALT and a frame that ends at NET.
    const auto a = qmx::testing::Hex("00 01 07 00 78 79 7a 7b 7c 7d");
    const auto b = qmx::testing::Hex("00 01 07 04 aa bb");
    const auto c = qmx::testing::Hex("00 01 09 00 aa");
    const std::vector<uint8_t> *mix[] = {&a, &b, &c};
    qmx::ViewSwitches switches;
    switches.showDetails = details;
    CountingSink sink;
    long before = zephrane::bench::AllocationsSoFar();
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        const auto &frame = *mix[i % 3];
        table.DecodeFrame(sink, switches, static_cast<uint32_t>(i), static_cast<uint32_t>(i), frame.data(),
                          static_cast<int32_t>(frame.size()), static_cast<int32_t>(i));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long made = zephrane::bench::AllocationsSoFar() - before;
    std::printf("details %-3s  %ld frames  %.3f s  %.0f frames/s  %lu rows  %.3f allocations/frame\n",
                details ? "on" : "off", frames, seconds, frames / seconds, static_cast<unsigned long>(sink.rows),
                static_cast<double>(made) / static_cast<double>(frames));
}

} // namespace

int main(int argc, char **argv) {
    const char *usage =
        "Usage: decode_chain_bench [FRAMES]   (default 2000000)\n"
        "Frames per second of the decode chain over the small test plug-ins, with\n"
        "details on and off, and the allocations made per frame.\n";
    if (const int status = zephrane::AnswerHelpOrVersion(argc, argv, "decode_chain_bench", usage); status >= 0) {
        return status;
    }
    long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
    const std::string dir = QMX_TEST_PLUGIN_DIR;
    qmx::testing::DecoderChain chain({dir + "/tp_link.so", dir + "/tp_net.so", dir + "/tp_app.so"});
    std::printf("decode chain over %d test decoders\n", chain.entryCount());
    Run(chain.table(), true, frames);
    Run(chain.table(), false, frames);
    return 0;
}
