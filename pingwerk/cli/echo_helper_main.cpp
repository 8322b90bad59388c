// echo_helper_main.cpp - pingwerk-echo: pingwerk's --ping and --traceroute
// alone (see echo_helper.h), with the same words and output.
#include <cstdio>
#include <cstring>
#include <span>

#include "command_table.h"
#include "echo_helper.h"
#include "zephrane/version.h"

namespace {

void PrintHelp(FILE *out) {
    std::fprintf(out, "Usage: pingwerk-echo --ping HOST [--count N] [--size N] [--ttl N] [--records]\n"
                      "       pingwerk-echo --traceroute HOST [--records]\n"
                      "pingwerk's echo forms, run by pingwerk where ordinary users may open no ICMP\n"
                      "datagram socket; this program may hold CAP_NET_RAW for them. With --records\n"
                      "it prints one line of fixed fields per request, hop or probe, and an end line.\n");
}

} // namespace

int main(int argc, char **argv) {
    const std::span<char *const> words(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
    if (!words.empty() && std::strcmp(words[0], "--version") == 0) return zephrane::PrintVersion("pingwerk-echo");
    if (!words.empty() && std::strcmp(words[0], "--help") == 0) {
        PrintHelp(stdout);
        return 0;
    }
    if (!words.empty() && pingwerk::cli::IsEchoForm(words[0])) {
        for (const pingwerk::cli::Command &command : pingwerk::cli::Commands()) {
            if (std::strcmp(words[0], command.option) == 0) return command.run(words.subspan(1));
        }
    }
    PrintHelp(stderr);
    return pingwerk::cli::kUsageExit;
}
