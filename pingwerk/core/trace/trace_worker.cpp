// trace_worker.cpp - one run of the Traceroute worker: hops 1 to 31, three
// probes each, until the destination or an unreachable report answers, a
// probe fails, or Cancel is pressed (seen between hops).
#include <cstring>

#include "address.h"
#include "echo_run.h"
#include "trace.h"

namespace pingwerk {
namespace {

// A hop, probe or error of the run: on the pane, or to the run's records.
void Report(const TraceEnvironment &env, HopLine &line, uint32_t destination, const EchoRecord &record) {
    if (env.records.put != nullptr) {
        env.records.put(env.records.context, record);
    } else {
        ShowHopRecord(*env.pane, line, destination, record);
    }
}

EchoRecord HopRecord(RecordKind kind, int hop, int probe) {
    EchoRecord record;
    record.kind = kind;
    record.hop = hop;
    record.probe = probe;
    return record;
}

} // namespace

bool RunTrace(TraceJob &job, const TraceEnvironment &env) {
    job.cancel = 0;
    const EchoRun run(*env.icmp, job.icmp, *env.status, env.view);
    const uint32_t destination = job.destination.load();
    env.status->SetStatusText("  Tracerouting %s...", FormatAddress(destination).c_str());
    env.pane->Clear();

    const uint8_t data[kProbeDataSize] = {};
    alignas(IcmpEchoReply) uint8_t replyArea[kProbeReplySize];
    HopLine line;
    bool reached = false;
    uint32_t done = 0;
    bool failed = false; // a probe error ends the run after its hop, whatever follows
    for (int hop = 1; job.cancel.load() == 0 && job.exit.load() == 0 && hop <= kMaxHops && done == 0 && !failed;
         ++hop) {
        Report(env, line, destination, HopRecord(RecordKind::kHop, hop, 0));
        for (int probe = 1; probe <= kProbesPerHop; ++probe) {
            const IpOptions options{static_cast<uint8_t>(hop), 0, 0, 0, 0};
            uint32_t error = 0;
            const uint32_t replies = env.icmp->sendEcho(env.icmp->context, job.icmp, destination, data, sizeof data,
                                                        &options, replyArea, sizeof replyArea, kProbeTimeoutMs, &error);
            if (replies != 0) {
                IcmpEchoReply reply{};
                std::memcpy(&reply, replyArea, sizeof reply);
                done = reply.status == IP_TTL_EXPIRED_TRANSIT ? 0 : replies;
                reached = reached || reply.status == IP_SUCCESS;
                EchoRecord answer = HopRecord(RecordKind::kProbe, hop, probe);
                answer.rtt = static_cast<long>(reply.roundTripTime);
                answer.address = reply.address;
                Report(env, line, destination, answer);
            } else if (error == IP_REQ_TIMED_OUT) {
                EchoRecord lost = HopRecord(RecordKind::kProbe, hop, probe);
                lost.rtt = kNoReply;
                lost.address = destination;
                Report(env, line, destination, lost);
            } else {
                done = 1;
                failed = true;
                EchoRecord failure = HopRecord(RecordKind::kError, hop, probe);
                failure.status = error;
                Report(env, line, destination, failure);
            }
        }
    }
    return reached;
}

} // namespace pingwerk
