// service_environment.cpp - private directories, registry and PATH for the
// service tests, and the frame collector.
#include "service_environment.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "sniffer/adapter_list.h"
#include "sniffer/runtime_paths.h"
#include "zephrane/registry.h"

extern char **environ;

namespace sniffer::testing {
namespace {

namespace reg = zephrane::registry;

std::string BinDirectory() {
    std::string path = SNIFFERD_PATH;
    return path.substr(0, path.find_last_of('/'));
}

} // namespace

ServiceEnvironment::ServiceEnvironment() {
    char pattern[] = "/tmp/sniffer-test-XXXXXX";
    const char *made = ::mkdtemp(pattern);
    if (made == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    directory_ = made;
    const std::string run = directory_ + "/run";
    ::mkdir(run.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const std::string registry = directory_ + "/registry.db";
    ::setenv("ZEPHRANE_REGISTRY", registry.c_str(), 1);
    reg::UseDatabase(registry);
    const char *path = std::getenv("PATH");
    const std::string searched = BinDirectory() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    ::setenv("PATH", searched.c_str(), 1);
}

ServiceEnvironment::~ServiceEnvironment() {
    if (directory_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string ServiceEnvironment::AddReplayAdapter(const std::string &name, const std::vector<Bytes> &frames,
                                                 const std::vector<uint32_t> &timestamps) {
    const std::string file = directory_ + "/" + name + ".qmx";
    WriteCaptureFile(file, frames, timestamps);
    NameReplayFile(name, file);
    return file;
}

void ServiceEnvironment::NameReplayFile(const std::string &name, const std::string &path) {
    EXPECT_EQ(reg::RegWriteString(kReplayKey, name.c_str(), path.c_str()), 0);
}

void ServiceEnvironment::SetReplayFast(bool fast) {
    EXPECT_EQ(reg::RegWriteDword(kReplayKey, kFastValue, fast ? 1 : 0), 0);
}

void ServiceEnvironment::SetRingSize(uint32_t bytes) {
    EXPECT_EQ(reg::RegWriteDword(kSnifferKey, "RingSize", bytes), 0);
}

std::string ServiceEnvironment::SnifferdPath() { return SNIFFERD_PATH; }

bool ServiceEnvironment::WaitUntilStopped(const std::string &driverName, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        if (!ServiceRunning(driverName)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !ServiceRunning(driverName);
}

pid_t StartServiceByHand(const std::string &driverName) {
    const std::string program = SNIFFERD_PATH;
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("--name"),
                    const_cast<char *>(driverName.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    // It listens once its socket exists (the lock is taken before).
    const std::string socket = SocketPath(driverName);
    for (int waited = 0; waited < 10000; waited += 10) {
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EndProcess(pid);
    return -1;
}

void EndProcess(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // A service that does not take its stop signal fails the test rather than hang it.
    for (int waited = 0; waited < 5000; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "process " << pid << " did not end within 5 s of SIGTERM";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

int DirectoryEntries(const char *path) {
    int count = 0;
    DIR *dir = ::opendir(path);
    if (dir == nullptr) return -1;
    while (dirent *e = ::readdir(dir)) count += e->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

int ThreadCount() { return DirectoryEntries("/proc/self/task"); }

bool WaitForThreadCount(int count) {
    for (int i = 0; i < 1000 && ThreadCount() != count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ThreadCount() == count;
}

int FrameCollector::Callback(void *context, uint32_t sequence, uint32_t timestamp, const uint8_t *data,
                             uint32_t length) {
    auto *self = static_cast<FrameCollector *>(context);
    DeliveredFrame frame{sequence, timestamp, Bytes(data, data + length), std::this_thread::get_id()};
    if (self->beforeStore) self->beforeStore(frame);
    std::lock_guard<std::mutex> hold(self->lock_);
    self->frames_.push_back(std::move(frame));
    self->arrived_.notify_all();
    return 0;
}

bool FrameCollector::WaitFor(size_t count, int limitMs) {
    std::unique_lock<std::mutex> hold(lock_);
    return arrived_.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return frames_.size() >= count; });
}

std::vector<DeliveredFrame> FrameCollector::frames() {
    std::lock_guard<std::mutex> hold(lock_);
    return frames_;
}

size_t FrameCollector::size() {
    std::lock_guard<std::mutex> hold(lock_);
    return frames_.size();
}

void Gate::Open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    opened_.notify_all();
}

bool Gate::Wait(int limitMs) {
    std::unique_lock<std::mutex> hold(lock_);
    return opened_.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return open_; });
}

} // namespace sniffer::testing
