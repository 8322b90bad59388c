// main.cpp - qmxdump, the command-line face of the monitor: prints the
// decoded tree of a capture or pcap file, or converts between the two.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dump_options.h"
#include "dump_run.h"
#include "zephrane/version.h"
#include "messages.h"

int main(int argc, char **argv) {
    using namespace qmx::dump;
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
