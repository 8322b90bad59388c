// ping_worker.cpp - one run of the Ping worker and the pause between
// requests.
#include <chrono>
#include <thread>

#include "address.h"
#include "echo_run.h"
#include "ping.h"

namespace pingwerk {
namespace {

constexpr uint32_t kPauseSliceMs = 20;

void SystemPause(void *, uint32_t ms, const PingJob &job) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (job.stop.load() == 0 && job.exit.load() == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left.count(), kPauseSliceMs)));
    }
}

constexpr Pacer kSystemPacer{nullptr, SystemPause};

} // namespace

const Pacer &SystemPacer() { return kSystemPacer; }

int RunPing(PingJob &job, const PingEnvironment &env) {
    job.stop = 0;
    const EchoRun run(*env.icmp, job.icmp, *env.status, env.view);
    const uint32_t destination = job.destination.load();
    env.status->SetStatusText("  Pinging %s...", FormatAddress(destination).c_str());

    int good = 0;
    if (job.count.load() > 0) {
        for (int i = 1;; ++i) {
            if (job.stop.load() != 0 || job.exit.load() != 0) {
                break;
            }
            const uint32_t interval = static_cast<uint32_t>(job.interval.load());
            bool replied = false;
            const uint32_t rtt = SendEcho(*env.icmp, job.icmp, *env.pane, destination, job.bufferSize.load(),
                                          job.ttl.load(), interval, &replied, env.records);
            good += replied ? 1 : 0;
            if (rtt < interval && i < job.count.load()) {
                env.pacer.pause(env.pacer.context, interval - rtt, job);
            }
            if (i >= job.count.load()) {
                break;
            }
        }
    }
    return good;
}

} // namespace pingwerk
