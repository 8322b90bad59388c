// server_thread.cpp - the sample servers' service thread.
#include "server_thread.h"

#include <netinet/in.h>

#include <cstdio>
#include <system_error>
#include <utility>

#include "signals/stop_signals.h"

namespace zephrane::rpcsample {

ServerThread::ServerThread(const ServedProgram &program, std::function<void()> onFailure)
    : program_(program), onFailure_(std::move(onFailure)) {}

ServerThread::~ServerThread() { Stop(); }

bool ServerThread::Start() {
    try {
        const StopSignals::Blocked quiet; // stop signals go to the thread that waits for them
        thread_ = std::thread(&ServerThread::Run, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

bool ServerThread::Register() {
    std::lock_guard guard(registration_);
    if (stopping_) {
        return true; // Quit came first: nothing to register, nothing failed
    }
    kvrpc::pmap_unset(program_.program, program_.version); // a stale entry of an earlier run

    // UDP first, then TCP; each on a new socket at any port.
    const struct {
        kvrpc::SVCXPRT **transport;
        kvrpc::SVCXPRT *(*create)();
        int protocol;
        const char *name;
    } transports[] = {
        {&udp_, [] { return kvrpc::svcudp_create(kvrpc::RPC_ANYSOCK, 0); }, IPPROTO_UDP, "udp"},
        {&tcp_, [] { return kvrpc::svctcp_create(kvrpc::RPC_ANYSOCK, 0, 0, 0); }, IPPROTO_TCP, "tcp"},
    };
    for (const auto &t : transports) {
        *t.transport = t.create();
        if (*t.transport == nullptr) {
            std::fprintf(stderr, "cannot create %s service.\n", t.name);
            return false;
        }
        if (!kvrpc::svc_register(*t.transport, program_.program, program_.version, program_.dispatch, t.protocol)) {
            std::fprintf(stderr, "unable to register (%s, %s, %s).\n", program_.programName, program_.versionName,
                         t.name);
            return false;
        }
    }
    return true;
}

void ServerThread::Run() {
    if (!Register()) {
        if (onFailure_) {
            onFailure_();
        }
        return;
    }
    kvrpc::svc_run_ex(kvrpc::SVC_RUN_SINGLE);
    std::fputs("svc_run_ex returned\n", stderr);
}

void ServerThread::Stop() {
    {
        std::lock_guard guard(registration_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        kvrpc::svc_unregister(program_.program, program_.version);
    }
    kvrpc::svc_exit();
    if (thread_.joinable()) {
        thread_.join();
    }
    // The loop has ended: the transports may be closed now.
    if (tcp_ != nullptr) {
        kvrpc::svc_destroy(std::exchange(tcp_, nullptr));
    }
    if (udp_ != nullptr) {
        kvrpc::svc_destroy(std::exchange(udp_, nullptr));
    }
}

} // namespace zephrane::rpcsample
