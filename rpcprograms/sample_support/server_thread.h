// server_thread.h - the service thread of the sample RPC servers: it removes
// a stale port mapper entry, serves the program on a new UDP and a new TCP
// transport (each registered with the local port mapper) in the service
// loop, and is ended from the window thread by Stop.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "kvrpc.h"

namespace zephrane::rpcsample {

// One program version as a sample server offers it; the names appear in
// the standard-error lines ("unable to register (TIMEPROG, TIMEVERS, udp).").
struct ServedProgram {
    kvrpc::u_int program;
    kvrpc::u_int version;
    kvrpc::dispatch_t dispatch;
    const char *programName;
    const char *versionName;
};

class ServerThread {
  public:
    // onFailure runs on the server thread after a transport or a
    // registration failed (its standard-error line is written already).
    ServerThread(const ServedProgram &program, std::function<void()> onFailure);
    ~ServerThread();
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Starts the thread; false when it cannot be started.
    bool Start();
    // Unregisters the program, ends the service loop, waits for the thread
    // and closes the transports. Safe to call more than once.
    void Stop();

  private:
    void Run();
    bool Register();

    ServedProgram program_;
    std::function<void()> onFailure_;
    // Held by the server thread while it registers and by Stop while it
    // unregisters, so that a registration never lands after the unregister.
    std::mutex registration_;
    bool stopping_ = false;             // written by Stop under registration_
    kvrpc::SVCXPRT *udp_ = nullptr;     // written by the server thread; read after join
    kvrpc::SVCXPRT *tcp_ = nullptr;
    std::thread thread_;
};

} // namespace zephrane::rpcsample
