// echo_commands.cpp - ping and traceroute from the command line: the same
// workers as the pages, run on the main thread, their pane written to
// standard output, or with --records their record lines (echo_record.h),
// each written as it comes. The first Ctrl-C (or SIGTERM) ends the run as
// Stop or Cancel would; a second one ends the program at once.
#include "echo_commands.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "command_table.h"
#include "address.h"
#include "echo_record.h"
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

// The run's records on standard output, a line each, written at once.
void PutRecord(void *, const EchoRecord &record) {
    char line[kRecordLineMax];
    const size_t n = FormatRecord(record, line);
    std::fwrite(line, 1, n, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PutEnd(uint32_t count) {
    EchoRecord end;
    end.kind = RecordKind::kEnd;
    end.count = count;
    PutRecord(nullptr, end);
}

constexpr std::string_view kRecordsOption = "--records";

struct PingOptions {
    const char *host = nullptr;
    bool records = false;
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
        } else if (word == kRecordsOption) {
            options.records = true;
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
    std::optional<TerminalPane> terminal;
    if (!options.records) {
        terminal.emplace(pane, stdout);
    }
    const uint32_t destination = ParseAddress(options.host);
    if (destination == 0) {
        if (options.records) {
            std::fprintf(stderr, "pingwerk: Host name not found\n"); // standard output holds records only
        } else {
            AppendOutput(pane, "Host name not found");
        }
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
    if (options.records) {
        env.records = RecordSink{nullptr, PutRecord};
    }
    EndOnSignal endOnSignal(job.stop);
    const int good = RunPing(job, env);
    if (options.records) {
        PutEnd(static_cast<uint32_t>(good));
    }
    return good > 0 ? 0 : 1;
}

int RunTraceCommand(std::span<char *const> args) {
    const char *host = nullptr;
    bool records = false;
    for (char *const word : args) {
        if (word == kRecordsOption && !records) {
            records = true;
        } else if (host == nullptr && !std::string_view(word).starts_with("--")) {
            host = word;
        } else {
            host = nullptr;
            break;
        }
    }
    if (host == nullptr || args.size() != (records ? 2u : 1u)) {
        std::fprintf(stderr, "pingwerk: --traceroute needs exactly one HOST\n");
        return kUsageExit;
    }
    AutodialOff autodial;
    const uint32_t destination = ParseAddress(std::string_view(host).substr(0, kDestinationMax));
    if (destination == 0) {
        std::fprintf(stderr, "pingwerk: Host name not found\n");
        return 1;
    }
    OutputPane pane;
    StatusLine status;
    std::optional<TerminalPane> terminal;
    TraceJob job;
    job.destination = destination;
    TraceEnvironment env;
    env.icmp = &SystemIcmp();
    env.pane = &pane;
    env.status = &status;
    if (records) {
        env.records = RecordSink{nullptr, PutRecord};
    } else {
        terminal.emplace(pane, stdout);
    }
    EndOnSignal endOnSignal(job.cancel);
    const bool reached = RunTrace(job, env);
    if (records) {
        PutEnd(reached ? 1 : 0);
    }
    return reached ? 0 : 1;
}

} // namespace pingwerk::cli
