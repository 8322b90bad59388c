// trace_worker.cpp - one run of the Traceroute worker: hops 1 to 31, three
// probes each, until the destination or an unreachable report answers, a
// probe fails, or Cancel is pressed (seen between hops).
#include <cstring>

#include "address.h"
#include "echo_run.h"
#include "trace.h"

namespace pingwerk {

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
        HopProbe(*env.pane, line, hop, 0, 0, 0);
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
                HopProbe(*env.pane, line, hop, probe, static_cast<long>(reply.roundTripTime), reply.address);
            } else if (error == IP_REQ_TIMED_OUT) {
                HopProbe(*env.pane, line, hop, probe, kNoReply, destination);
            } else {
                done = 1;
                failed = true;
                HopError(*env.pane, line, hop, destination, error);
            }
        }
    }
    return reached;
}

} // namespace pingwerk
