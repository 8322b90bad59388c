// service.cpp - starting snifferd with posix_spawn, knowing when it is
// ready, and stopping it.
#include "service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "sniffer/runtime_paths.h"

extern char **environ;

namespace pktlink::platform {
namespace {

constexpr const char *kProgramName = "snifferd";
// The service reports ready within this time or counts as failed.
constexpr int kReadyLimitMs = 10000;
// How long a stopped service may take to end before it is killed.
constexpr int kStopLimitMs = 5000;
// The descriptor number on which the service finds the ready pipe.
constexpr int kReadyFdInService = 3;

constexpr const char *kReplayOnlyProgram = "../libexec/zephrane/snifferd";

bool IsExecutable(const std::string &path) { return ::access(path.c_str(), X_OK) == 0; }

// snifferd in dir for this user: the service itself, else its replay-only
// copy when the service is there but not this user's to run.
std::optional<Service::Program> ProgramIn(const std::string &dir) {
    const std::string service = dir + "/" + kProgramName;
    if (IsExecutable(service)) return Service::Program{service, false};
    if (errno != EACCES) return std::nullopt;
    const std::string replay = dir + "/" + kReplayOnlyProgram;
    if (IsExecutable(replay)) return Service::Program{replay, true};
    return std::nullopt;
}

std::string ProgramDirectory() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.find_last_of('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

int OpenProcess(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits at most limitMs for the process behind pidfd to end.
bool WaitForEnd(int pidfd, int limitMs) {
    pollfd p{pidfd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, limitMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

void SendSignal(int pidfd, int signal) { ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0); }

} // namespace

Service::Program Service::FindProgram() {
    std::string beside = ProgramDirectory();
    if (!beside.empty()) {
        if (auto found = ProgramIn(beside)) return *found;
    }
    const char *path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (dir.empty() || dir.front() != '/') continue; // a relative entry would depend on the working directory
        if (auto found = ProgramIn(std::string(dir))) return *found;
    }
    return {};
}

bool Service::Running(std::string_view driverName) { return sniffer::ServiceRunning(driverName); }

Service::StartResult Service::Start(std::string_view driverName) {
    if (!sniffer::IsValidDriverName(driverName)) return StartResult::Failed;
    if (Running(driverName)) return StartResult::AlreadyRunning;
    const Program found = FindProgram();
    if (found.path.empty()) return StartResult::NotFound;
    const std::string &program = found.path;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return StartResult::Failed;
    zephrane::UniqueFd readEnd(pipeFds[0]);
    // Above the service's ready descriptor, so that the dup2 below always
    // makes a new descriptor (without close-on-exec).
    zephrane::UniqueFd writeEnd(::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, kReadyFdInService + 1));
    ::close(pipeFds[1]);
    if (!writeEnd) return StartResult::Failed;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // stderr stays the program's: the service's messages are for its user.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), kReadyFdInService);
    // Nothing else of the program's (its sockets, files) goes to the service.
    posix_spawn_file_actions_addclosefrom_np(&actions, kReadyFdInService + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string name(driverName);
    const std::string readyFd = std::to_string(kReadyFdInService);
    char *argv[] = {const_cast<char *>(program.c_str()),
                    const_cast<char *>("--name"),
                    const_cast<char *>(name.c_str()),
                    const_cast<char *>("--ready-fd"),
                    const_cast<char *>(readyFd.c_str()),
                    found.replayOnly ? const_cast<char *>("--replay-only") : nullptr,
                    nullptr};
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return StartResult::Failed;
    writeEnd.reset();

    pid_ = pid;
    process_.reset(OpenProcess(pid));
    pollfd ready{readEnd.get(), POLLIN, 0};
    int n;
    do {
        n = ::poll(&ready, 1, kReadyLimitMs);
    } while (n < 0 && errno == EINTR);
    char byte = 0;
    if (n > 0 && ::read(readEnd.get(), &byte, 1) == 1 && byte == 'R') return StartResult::Started;
    // It ended before it listened (its reason is on stderr), or hangs.
    Stop();
    return StartResult::Failed;
}

void Service::Stop() {
    if (pid_ <= 0) return;
    if (process_) {
        SendSignal(process_.get(), SIGTERM);
        if (!WaitForEnd(process_.get(), kStopLimitMs)) {
            SendSignal(process_.get(), SIGKILL);
            WaitForEnd(process_.get(), kStopLimitMs);
        }
    } else {
        // No pidfd: the process is ours and not yet collected, so its pid
        // cannot have been reused.
        ::kill(pid_, SIGTERM);
    }
    // Collect it; a program that ignores SIGCHLD has had it collected already.
    int status = 0;
    while (::waitpid(pid_, &status, process_ ? WNOHANG : 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    process_.reset();
}

} // namespace pktlink::platform
