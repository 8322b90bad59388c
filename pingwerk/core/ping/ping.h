// ping.h - the Ping worker: one echo request and its line (SendEcho), one
// run of requests paced one interval apart (RunPing), the same run through
// pingwerk-echo (RunPingThroughHelper), and the job the page and its worker
// share.
#pragma once

#include <atomic>
#include <cstdint>

#include "echo_helper_route.h"
#include "echo_record.h"
#include "helper_process.h"
#include "icmp.h"
#include "output_pane.h"
#include "page_support.h"
#include "status_line.h"

namespace pingwerk {

constexpr int kMinBufferSize = 20;
constexpr uint8_t kEchoFill = 0x50;
constexpr int kUntilStopped = 2147483647;
constexpr int kCountFromOtherField = -1;

// Written by the page's thread at any time (destination only while the
// worker waits), read afresh by the worker before every request.
struct PingJob {
    std::atomic<int> exit{0};       // 1: the worker ends (also ends a run)
    IcmpHandle icmp = nullptr;      // the worker's, during a run
    std::atomic<uint32_t> destination{0};
    std::atomic<int> bufferSize{kMinBufferSize};
    std::atomic<int> ttl{32};       // the low 8 bits are sent
    std::atomic<int> count{4};
    std::atomic<int> stop{0};       // 1: the run ends before its next request
    std::atomic<int> interval{1000}; // reply time-out and pacing, ms
    HelperProcess helper;           // a run's pingwerk-echo; stopped from any thread
};

// The pause between two requests. The system's waits in short slices and
// ends early once the job is stopped (also from a signal handler).
struct Pacer {
    void *context = nullptr;
    void (*pause)(void *context, uint32_t ms, const PingJob &job) = nullptr;
};
const Pacer &SystemPacer();

struct PingEnvironment {
    const IcmpApi *icmp = nullptr;
    OutputPane *pane = nullptr;
    StatusLine *status = nullptr;
    Pacer pacer = SystemPacer();
    RunView view;
    RecordSink records;       // when set, the results go there instead of the pane
    EchoHelperRoute helper;   // when to run pingwerk-echo instead (the window's)
};

// The pane line of an echo record (the answer to one request).
void AppendEchoLine(OutputPane &pane, const EchoRecord &result);

// Sends max(bufferSize, 20) bytes of 50h and appends the line of the answer,
// or puts its echo record to `records` when that is set.
// Returns the reply's round-trip time; *replied is set when a reply with
// the data sent came back.
uint32_t SendEcho(const IcmpApi &icmp, IcmpHandle handle, OutputPane &pane, uint32_t destination,
                  int bufferSize, int ttl, uint32_t timeout, bool *replied = nullptr,
                  const RecordSink &records = RecordSink{});

// One run of the worker, woken by Start. Returns the number of good replies.
int RunPing(PingJob &job, const PingEnvironment &env);
// The same run by pingwerk-echo (env.helper), its records shown on the pane
// as RunPing shows its own; Stop ends the helper at once. Returns the good
// replies it reported.
int RunPingThroughHelper(PingJob &job, const PingEnvironment &env);

} // namespace pingwerk
