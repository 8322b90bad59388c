// trace_helper_run.cpp - a Traceroute run through pingwerk-echo: the page's
// destination (as the address it was read to) as the helper's word, its hop
// records built into the page's hop lines in place as the page's own run
// builds them. The records must come in the order of a run: hops 1, 2, ...,
// and probes 1 to 3 of the hop last started.
#include "address.h"
#include "echo_helper_run.h"
#include "echo_run.h"
#include "trace.h"

namespace pingwerk {
namespace {

struct Shown {
    OutputPane *pane;
    uint32_t destination;
    HopLine line;
    int hop = 0;   // the hop last started
    int probe = 0; // its last probe
};

bool TakeHop(void *context, const EchoRecord &record) {
    auto *shown = static_cast<Shown *>(context);
    if (record.kind == RecordKind::kHop) {
        if (record.hop != shown->hop + 1 || record.hop > kMaxHops) {
            return false;
        }
        shown->hop = record.hop;
        shown->probe = 0;
    } else if (record.kind == RecordKind::kProbe || record.kind == RecordKind::kError) {
        if (record.hop != shown->hop || record.probe != shown->probe + 1 || record.probe > kProbesPerHop) {
            return false;
        }
        shown->probe = record.probe;
    } else {
        return false;
    }
    ShowHopRecord(*shown->pane, shown->line, shown->destination, record);
    return true;
}

} // namespace

bool RunTraceThroughHelper(TraceJob &job, const TraceEnvironment &env) {
    job.cancel = 0;
    job.helper.Arm();
    const RunFrame frame(*env.status, env.view);
    const uint32_t destination = job.destination.load();
    env.status->SetStatusText("  Tracerouting %s...", FormatAddress(destination).c_str());
    env.pane->Clear();
    if (job.cancel.load() != 0 || job.exit.load() != 0) {
        return false;
    }
    Shown shown{env.pane, destination, HopLine{}};
    uint32_t reached = 0;
    const bool finished = RunEchoHelper(job.helper, env.helper, {"--traceroute", FormatAddress(destination).c_str()},
                                        *env.pane, RecordTaker{&shown, TakeHop}, reached);
    return finished && reached != 0;
}

} // namespace pingwerk
