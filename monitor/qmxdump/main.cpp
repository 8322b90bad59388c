// main.cpp - qmxdump, the command-line face of the monitor: prints the
// decoded tree of a capture or pcap file, or converts between the two.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dump_options.h"
#include "dump_run.h"
#include "zephrane/version.h"
#include "messages.h"

namespace {

// qmxdump's few large buffers (frame batches, segment and output buffers,
// JSON blocks; all made once) come from the one heap: as mappings of their
// own, each was unmapped at the end with a flush of the address map on
// every core the threads ran on, and each thread's own heap cost a mapping
// more. Measured on a filtered run of 10 ms: about 7 % of it.
void KeepLargeBuffersOnOneHeap() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace

int main(int argc, char **argv) {
    using namespace qmx::dump;
    KeepLargeBuffersOnOneHeap();
    if (zephrane::AsksForVersion(argc, argv)) return zephrane::PrintVersion("qmxdump");
    std::vector<std::string> args(argv + 1, argv + argc);
    DumpOptions options;
    std::string error;
    if (ParseDumpOptions(args, &options, &error) != kExitOk) {
        Message(stderr, "qmxdump: %s\nTry 'qmxdump --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFile;
    }
    return RunDump(options, STDOUT_FILENO, stderr);
}
