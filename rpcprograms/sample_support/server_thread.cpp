// server_thread.cpp - the sample servers' service thread.
#include "server_thread.h"

#include <netinet/in.h>

#include <cstdio>
#include <system_error>
#include <utility>

namespace zephrane::rpcsample {

ServerThread::ServerThread(const ServedProgram &program, std::function<void()> onFailure)
    : program_(program), onFailure_(std::move(onFailure)) {}

ServerThread::~ServerThread() { Stop(); }

bool ServerThread::Start() {
    try {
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

    udp_ = kvrpc::svcudp_create(kvrpc::RPC_ANYSOCK, 0);
    if (udp_ == nullptr) {
        std::fputs("cannot create udp service.\n", stderr);
        return false;
    }
    if (!kvrpc::svc_register(udp_, program_.program, program_.version, program_.dispatch, IPPROTO_UDP)) {
        std::fprintf(stderr, "unable to register (%s, %s, udp).\n", program_.programName, program_.versionName);
        return false;
    }
    tcp_ = kvrpc::svctcp_create(kvrpc::RPC_ANYSOCK, 0, 0, 0);
    if (tcp_ == nullptr) {
        std::fputs("cannot create tcp service.\n", stderr);
        return false;
    }
    if (!kvrpc::svc_register(tcp_, program_.program, program_.version, program_.dispatch, IPPROTO_TCP)) {
        std::fprintf(stderr, "unable to register (%s, %s, tcp).\n", program_.programName, program_.versionName);
        return false;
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
