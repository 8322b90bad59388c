// trace.h - the Traceroute worker: probes with a growing time-to-live, one
// pane line per hop built up in place (HopProbe), the line of a failed probe
// (HopError), and the job the page and its worker share.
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

constexpr int kMaxHops = 31;
constexpr int kProbesPerHop = 3;
constexpr uint16_t kProbeDataSize = 64;
constexpr uint32_t kProbeReplySize = 132;
constexpr uint32_t kProbeTimeoutMs = 3000;
constexpr uint32_t kLostProbeMs = 1000; // what a lost probe counts in the mean

// Written by the page's thread (destination only while the worker waits),
// read by the worker between hops.
struct TraceJob {
    std::atomic<int> exit{0};   // 1: the worker ends (also ends a run)
    IcmpHandle icmp = nullptr;  // the worker's, during a run
    std::atomic<uint32_t> destination{0};
    std::atomic<int> cancel{0}; // 1: the run ends before the next hop
    HelperProcess helper;       // a run's pingwerk-echo; stopped from any thread
};

// The hop line being built; the Traceroute worker's alone.
struct HopLine {
    uint32_t hopSum = 0;     // ms over the hop's probes, lost ones as 1000
    uint32_t hopAddress = 0; // the hop's last replier, 0 for none
    bool open = false;       // the line has no line end yet
};

constexpr long kNoReply = kLostProbe;

// Probe 0 starts the hop's line; probes 1 to 3 write their cell (rtt
// kNoReply for a lost probe), and probe 3 ends the line with the replier.
void HopProbe(OutputPane &pane, HopLine &line, int hop, int probe, long rtt, uint32_t address);
// The line of a probe that failed with `code`.
void HopError(OutputPane &pane, HopLine &line, int hop, uint32_t destination, uint32_t code);
// A hop, probe or error record shown as the two above show it.
void ShowHopRecord(OutputPane &pane, HopLine &line, uint32_t destination, const EchoRecord &record);

struct TraceEnvironment {
    const IcmpApi *icmp = nullptr;
    OutputPane *pane = nullptr;
    StatusLine *status = nullptr;
    RunView view;
    RecordSink records;     // when set, the hops go there instead of the pane
    EchoHelperRoute helper; // when to run pingwerk-echo instead (the window's)
};

// One run, woken by Start. True when the destination itself replied.
bool RunTrace(TraceJob &job, const TraceEnvironment &env);
// The same run by pingwerk-echo (env.helper), its records shown on the pane
// as RunTrace shows its own; Cancel ends the helper at once.
bool RunTraceThroughHelper(TraceJob &job, const TraceEnvironment &env);

} // namespace pingwerk
