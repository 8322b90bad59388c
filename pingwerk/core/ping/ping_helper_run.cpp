// ping_helper_run.cpp - a Ping run through pingwerk-echo: the page's
// destination (as the address it was read to), count, buffer size and TTL as
// the helper's words, its echo records shown as the page's own lines.
#include <algorithm>
#include <string>

#include "address.h"
#include "echo_helper_run.h"
#include "echo_run.h"
#include "ping.h"

namespace pingwerk {
namespace {

bool TakeEcho(void *context, const EchoRecord &record) {
    if (record.kind != RecordKind::kEcho) {
        return false;
    }
    AppendEchoLine(*static_cast<OutputPane *>(context), record);
    return true;
}

} // namespace

int RunPingThroughHelper(PingJob &job, const PingEnvironment &env) {
    job.stop = 0;
    job.helper.Arm();
    const RunFrame frame(*env.status, env.view);
    const uint32_t destination = job.destination.load();
    env.status->SetStatusText("  Pinging %s...", FormatAddress(destination).c_str());
    const int count = job.count.load();
    if (count <= 0 || job.stop.load() != 0 || job.exit.load() != 0) {
        return 0; // as RunPing: no request at all
    }
    // The settings as the page's own run sends them: at least 20 bytes, the
    // low 8 bits of the TTL. They hold for the whole run.
    std::vector<std::string> words{"--ping",
                                   FormatAddress(destination).c_str(),
                                   "--count",
                                   std::to_string(count),
                                   "--size",
                                   std::to_string(std::max(job.bufferSize.load(), kMinBufferSize)),
                                   "--ttl",
                                   std::to_string(job.ttl.load() & 0xFF)};
    uint32_t good = 0;
    RunEchoHelper(job.helper, env.helper, std::move(words), *env.pane, RecordTaker{env.pane, TakeEcho}, good);
    return static_cast<int>(std::min<uint32_t>(good, static_cast<uint32_t>(count)));
}

} // namespace pingwerk
