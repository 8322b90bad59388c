// service_environment.h - what a test of the real capture service needs:
// a private runtime directory and registry (the service started by pktlink
// inherits both through the environment), snifferd on PATH, replay adapters
// of generated frames, and a collector of delivered frames.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_frames.h"

namespace sniffer::testing {

class ServiceEnvironment {
public:
    ServiceEnvironment();
    ~ServiceEnvironment();
    ServiceEnvironment(const ServiceEnvironment &) = delete;
    ServiceEnvironment &operator=(const ServiceEnvironment &) = delete;

    const std::string &directory() const { return directory_; }

    // Writes the frames to a capture file and names it in the registry as
    // the replay adapter `name`; returns the file's path.
    std::string AddReplayAdapter(const std::string &name, const std::vector<Bytes> &frames,
                                 const std::vector<uint32_t> &timestamps);
    // Names any path in the registry as the replay adapter `name`.
    void NameReplayFile(const std::string &name, const std::string &path);
    void SetReplayFast(bool fast);
    void SetRingSize(uint32_t bytes);

    static std::string SnifferdPath();
    // Waits (at most limitMs) until no service of that name runs.
    static bool WaitUntilStopped(const std::string &driverName, int limitMs = 15000);

private:
    std::string directory_;
};

// Starts snifferd by hand (as another program would) and waits until it
// listens; its pid, or -1.
pid_t StartServiceByHand(const std::string &driverName);
// Ends a process started by StartServiceByHand (SIGTERM; SIGKILL and a test
// failure when it does not end within 5 s) and collects it.
void EndProcess(pid_t pid);

// The entries of a directory such as /proc/self/fd or /proc/self/task:
// the process's open descriptors or threads.
int DirectoryEntries(const char *path);
int ThreadCount();
// Waits (at most 10 s) until the process has `count` threads.
bool WaitForThreadCount(int count);

struct DeliveredFrame {
    uint32_t sequence = 0;
    uint32_t timestamp = 0;
    Bytes bytes;
    std::thread::id thread;
};

// Collects the frames of a FrameCallbackEx whose context is the collector.
class FrameCollector {
public:
    static int Callback(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                        uint32_t length);

    // Called on the reader thread before a frame is stored (for example to
    // block the callback).
    std::function<void(const DeliveredFrame &)> beforeStore;

    // Waits (at most limitMs) until `count` frames have arrived.
    bool WaitFor(size_t count, int limitMs = 15000);
    std::vector<DeliveredFrame> frames();
    size_t size();

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<DeliveredFrame> frames_;
};

// A gate a callback can wait at until the test opens it.
class Gate {
public:
    void Open();
    // Waits (at most limitMs) for the gate; false on time-out.
    bool Wait(int limitMs = 30000);

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace sniffer::testing
