// helper_process.cpp - posix_spawn of a helper in its own process group,
// its output read through a pipe, and the group's end.
#include "helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>

extern char **environ;

namespace pingwerk {
namespace {

// Signals whose handling the child starts from afresh: a window may ignore
// SIGPIPE, and a helper whose reader went must end on its next write.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD};

class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    // 0, or the errno value of the step that failed.
    int Prepare(int outputFd) {
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (const int signal : kDefaultSignals) {
            sigaddset(&defaults, signal);
        }
        const int steps[] = {
            posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
            posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO),
            posix_spawn_file_actions_adddup2(&actions_, outputFd, STDERR_FILENO),
            posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1),
            posix_spawnattr_setpgroup(&attributes_, 0),
            posix_spawnattr_setsigmask(&attributes_, &none),
            posix_spawnattr_setsigdefault(&attributes_, &defaults),
            posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETSIGDEF),
        };
        for (const int step : steps) {
            if (step != 0) {
                return step;
            }
        }
        return 0;
    }
    const posix_spawn_file_actions_t *actions() const { return &actions_; }
    const posix_spawnattr_t *attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

} // namespace

HelperProcess::~HelperProcess() {
    if (fd_ >= 0 || pid_ != 0) {
        Stop();
        Wait();
    }
}

void HelperProcess::Arm() {
    const std::lock_guard<std::mutex> guard(lock_);
    stopped_ = false;
}

int HelperProcess::Start(const std::vector<std::string> &argv) {
    assert(fd_ < 0 && pid_ == 0 && !argv.empty());
    std::vector<char *> words;
    for (const std::string &word : argv) {
        words.push_back(const_cast<char *>(word.c_str()));
    }
    words.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return errno;
    }
    SpawnSetup setup;
    int error = setup.Prepare(fds[1]);
    {
        // Under the lock, so that a Stop meanwhile either comes first or
        // finds the child.
        const std::lock_guard<std::mutex> guard(lock_);
        if (error == 0 && stopped_) {
            error = ECANCELED;
        }
        if (error == 0) {
            pid_t pid = 0;
            error = ::posix_spawn(&pid, words[0], setup.actions(), setup.attributes(), words.data(), environ);
            pid_ = error == 0 ? pid : 0;
        }
    }
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        return error;
    }
    fd_ = fds[0];
    pending_.clear();
    return 0;
}

HelperProcess::ReadResult HelperProcess::ReadLine(std::string &line, int silenceMs) {
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos && end <= kLineMax) {
            line.assign(pending_, 0, end);
            pending_.erase(0, end + 1);
            return kLine;
        }
        if (pending_.size() > kLineMax) {
            return kTooLong;
        }
        if (fd_ < 0) {
            return kFailed;
        }
        pollfd entry{fd_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, silenceMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return kFailed;
        }
        if (ready == 0) {
            return kSilent;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return kFailed;
        }
        if (n == 0) {
            if (pending_.empty()) {
                return kEnd;
            }
            line.swap(pending_); // a last line without its line end
            pending_.clear();
            return kLine;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

void HelperProcess::Stop() {
    const std::lock_guard<std::mutex> guard(lock_);
    stopped_ = true;
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL); // the group: the helper and whatever it started
    }
}

bool HelperProcess::Stopped() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return stopped_;
}

int HelperProcess::Wait() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    pid_t pid = 0;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        pid = pid_;
    }
    if (pid <= 0) {
        return -1;
    }
    // Waits without reaping: until the child is reaped below, under the lock,
    // its number (and its group's) cannot go to another process that Stop
    // would then hit.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    const std::lock_guard<std::mutex> guard(lock_);
    int status = -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return status;
}

std::string BesideProgram(const char *relative) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return "";
    }
    const std::string path(self, static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return "";
    }
    return path.substr(0, slash + 1) + relative;
}

} // namespace pingwerk
