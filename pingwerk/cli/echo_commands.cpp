// echo_commands.cpp - ping and traceroute from the command line: the same
// workers as the pages, run on the main thread, their pane written to
// standard output. The first Ctrl-C (or SIGTERM) ends the run as Stop or
// Cancel would; a second one ends the program at once.
#include "echo_commands.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "command_table.h"
#include "address.h"
#include "autodial.h"
#include "page_support.h"
#include "ping.h"
#include "trace_page.h"
#include "terminal_pane.h"
#include "zephrane/terminal_text.h"

namespace pingwerk::cli {
namespace {

constexpr int kInterruptedExit = 130;

// The flag the signal handler raises: the run's stop or cancel word.
std::atomic<std::atomic<int> *> g_endFlag{nullptr};
std::atomic<int> g_signals{0};

void OnSignal(int) {
    if (g_signals.fetch_add(1) > 0) {
        ::_exit(kInterruptedExit);
    }
    std::atomic<int> *flag = g_endFlag.load();
    if (flag != nullptr) {
        flag->store(1);
    }
}

static_assert(std::atomic<int>::is_always_lock_free, "raised from a signal handler");

// Routes SIGINT and SIGTERM to a run's end flag while it lives.
class EndOnSignal {
  public:
    explicit EndOnSignal(std::atomic<int> &flag) {
        g_endFlag.store(&flag);
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~EndOnSignal() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        g_endFlag.store(nullptr);
    }
    EndOnSignal(const EndOnSignal &) = delete;
    EndOnSignal &operator=(const EndOnSignal &) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// A number option's value: an unsigned number as the page's fields read it,
// but a word that is no number is an error here.
bool ReadNumberOption(const char *option, const char *word, uint32_t &value) {
    value = ReadUnsignedField(word);
    if (value == 0 && std::strspn(word, " 0") != std::strlen(word)) {
        std::fprintf(stderr, "pingwerk: %s needs a number, not \"%s\"\n", option,
                     zephrane::terminal::Escaped(word).c_str());
        return false;
    }
    return true;
}

struct PingOptions {
    const char *host = nullptr;
    uint32_t count = 4;
    uint32_t size = kMinBufferSize;
    uint32_t ttl = 32;
};

bool ParsePingOptions(std::span<char *const> args, PingOptions &options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        uint32_t *target = word == "--count" ? &options.count
                           : word == "--size" ? &options.size
                           : word == "--ttl"  ? &options.ttl
                                              : nullptr;
        if (target != nullptr) {
            if (i + 1 >= args.size() || !ReadNumberOption(args[i], args[i + 1], *target)) {
                if (i + 1 >= args.size()) {
                    std::fprintf(stderr, "pingwerk: %s needs a number\n", args[i]);
                }
                return false;
            }
            ++i;
        } else if (options.host == nullptr && !word.starts_with("--")) {
            options.host = args[i];
        } else {
            std::fprintf(stderr, "pingwerk: unexpected \"%s\"\n", args[i]);
            return false;
        }
    }
    if (options.host == nullptr) {
        std::fprintf(stderr, "pingwerk: --ping needs a HOST\n");
        return false;
    }
    if (options.count == 0 || options.count > static_cast<uint32_t>(kUntilStopped)) {
        std::fprintf(stderr, "pingwerk: --count must be between 1 and %d\n", kUntilStopped);
        return false;
    }
    // The job holds both in an int: a larger number would turn negative
    // there and be sent as something else (20 bytes, TTL 255).
    for (const auto &[option, value] : {std::pair{"--size", options.size}, std::pair{"--ttl", options.ttl}}) {
        if (value > static_cast<uint32_t>(INT_MAX)) {
            std::fprintf(stderr, "pingwerk: %s must be between 0 and %d\n", option, INT_MAX);
            return false;
        }
    }
    return true;
}

} // namespace

int RunPingCommand(std::span<char *const> args) {
    PingOptions options;
    if (!ParsePingOptions(args, options)) {
        return kUsageExit;
    }
    AutodialOff autodial;
    OutputPane pane;
    StatusLine status;
    TerminalPane terminal(pane, stdout);
    const uint32_t destination = ParseAddress(options.host);
    if (destination == 0) {
        AppendOutput(pane, "Host name not found");
        return 1;
    }
    PingJob job;
    job.destination = destination;
    job.count = static_cast<int>(options.count);
    job.bufferSize = static_cast<int>(options.size);
    job.ttl = static_cast<int>(options.ttl);
    PingEnvironment env;
    env.icmp = &SystemIcmp();
    env.pane = &pane;
    env.status = &status;
    EndOnSignal endOnSignal(job.stop);
    return RunPing(job, env) > 0 ? 0 : 1;
}

int RunTraceCommand(std::span<char *const> args) {
    if (args.size() != 1 || std::string_view(args[0]).starts_with("--")) {
        std::fprintf(stderr, "pingwerk: --traceroute needs exactly one HOST\n");
        return kUsageExit;
    }
    AutodialOff autodial;
    const uint32_t destination = ParseAddress(std::string_view(args[0]).substr(0, kDestinationMax));
    if (destination == 0) {
        std::fprintf(stderr, "pingwerk: Host name not found\n");
        return 1;
    }
    OutputPane pane;
    StatusLine status;
    TerminalPane terminal(pane, stdout);
    TraceJob job;
    job.destination = destination;
    TraceEnvironment env;
    env.icmp = &SystemIcmp();
    env.pane = &pane;
    env.status = &status;
    EndOnSignal endOnSignal(job.cancel);
    return RunTrace(job, env) ? 0 : 1;
}

} // namespace pingwerk::cli
