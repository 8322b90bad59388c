// netns_lab.cpp - namespaces, child processes and folders for tests.
#include "netns_lab.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

extern char **environ;

namespace zephrane::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (auto &s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace

std::string NetnsUnavailableReason() {
    if (::geteuid() != 0) {
        return "needs root for network namespaces and port 111";
    }
    if (RunCommand({"ip", "-V"}, nullptr, 5000) != 0) {
        return "needs the ip command (iproute2)";
    }
    return "";
}

Netns::Netns(const std::string &tag) {
    static std::atomic<int> count{0};
    name_ = tag + std::to_string(::getpid()) + "n" + std::to_string(count++);
    ok_ = RunCommand({"ip", "netns", "add", name_}) == 0 &&
          RunCommand({"ip", "-n", name_, "link", "set", "lo", "up"}) == 0;
}

Netns::~Netns() {
    Leave();
    RunCommand({"ip", "netns", "del", name_});
}

bool Netns::Enter() {
    if (!ok_ || home_ >= 0) {
        return ok_ && home_ >= 0;
    }
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = home_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) {
        ::close(target);
    }
    if (!entered && home_ >= 0) {
        ::close(home_);
        home_ = -1;
    }
    return entered;
}

void Netns::Leave() {
    if (home_ >= 0) {
        ::setns(home_, CLONE_NEWNET);
        ::close(home_);
        home_ = -1;
    }
}

int RunCommand(const std::vector<std::string> &argv, std::string *output, int timeoutMs) {
    int pipeFds[2] = {-1, -1};
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (output == nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }
    std::vector<std::string> args = argv;
    auto argp = Pointers(args);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        if (output != nullptr) {
            output->append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Clock::now() > deadline ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

int RunCommand(const std::vector<std::string> &argv, const ChildOptions &options, int timeoutMs) {
    ChildProcess child;
    if (!child.Start(argv, options)) {
        return -1;
    }
    const int code = child.Wait(timeoutMs);
    return child.signaled() ? -1 : code; // -1 too while it still runs: its end is the child's
}

ChildProcess::~ChildProcess() { End(); }

void ChildProcess::End() {
    if (pid_ <= 0 || !Running()) {
        return;
    }
    if (endOfLife_ == EndOfLife::TerminateThenKill) {
        ::kill(pid_, SIGTERM);
        if (Wait(kTerminateGraceMs) != -1) {
            return;
        }
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

ChildProcess::ChildProcess(ChildProcess &&other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exitCode_(other.exitCode_), signaled_(other.signaled_),
      endOfLife_(other.endOfLife_) {}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept {
    if (this != &other) {
        End();
        pid_ = std::exchange(other.pid_, -1);
        exitCode_ = other.exitCode_;
        signaled_ = other.signaled_;
        endOfLife_ = other.endOfLife_;
    }
    return *this;
}

bool LinkNamespaces(const Netns &first, const std::string &firstAddress, const Netns &second,
                    const std::string &secondAddress) {
    static std::atomic<int> count{0};
    const std::string tag = std::to_string(::getpid()) + "l" + std::to_string(count++);
    const std::string here = "va" + tag;
    const std::string there = "vb" + tag;
    return RunCommand({"ip", "-n", first.name(), "link", "add", here, "type", "veth", "peer", "name", there,
                       "netns", second.name()}) == 0 &&
           RunCommand({"ip", "-n", first.name(), "addr", "add", firstAddress, "dev", here}) == 0 &&
           RunCommand({"ip", "-n", first.name(), "link", "set", here, "up"}) == 0 &&
           RunCommand({"ip", "-n", second.name(), "addr", "add", secondAddress, "dev", there}) == 0 &&
           RunCommand({"ip", "-n", second.name(), "link", "set", there, "up"}) == 0;
}

int RunAsUser(uid_t uid, const std::function<int()> &body, int timeoutMs) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
            ::_exit(255);
        }
        ::_exit(body() & 0xFF);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 || Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string> &extra) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (extra.count(entry.substr(0, entry.find('='))) == 0) {
            env.push_back(entry);
        }
    }
    for (const auto &[key, value] : extra) {
        env.push_back(key + "=" + value);
    }
    return env;
}

bool ChildProcess::Start(const std::vector<std::string> &argv, const ChildOptions &options) {
    exitCode_ = -1;
    signaled_ = false;
    endOfLife_ = options.endOfLife;
    if (argv.empty()) {
        return false;
    }
    std::vector<std::string> env = EnvironmentWith(options.extraEnv);
    std::vector<std::string> args = argv;
    auto argp = Pointers(args);
    auto envp = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputFromNull) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (!options.outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    const int spawned = ::posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
}

bool ChildProcess::Running() { return Wait(0) == -1 && pid_ > 0; }

int ChildProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) {
        return exitCode_;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exitCode_ = ExitCodeOf(status);
            signaled_ = WIFSIGNALED(status);
            pid_ = -1;
            return exitCode_;
        }
        if (done < 0 || Clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ChildProcess::Stop(int signal, int timeoutMs) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
    return Wait(timeoutMs);
}

TempDir::TempDir() {
    char pattern[] = "/tmp/zephrane-test-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
        path_ = pattern;
    }
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string CopyForAnyUser(const std::string &program, const std::string &folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path bin = fs::path(folder) / "bin";
    const fs::path lib = fs::path(folder) / "lib";
    fs::create_directories(bin, error);
    fs::create_directories(lib, error);
    const fs::path source(program);
    const fs::path copy = bin / source.filename();
    if (!fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error)) {
        return "";
    }
    for (const fs::directory_entry &entry : fs::directory_iterator(source.parent_path() / ".." / "lib", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".so") == std::string::npos || entry.is_directory()) {
            continue;
        }
        fs::copy(entry.path(), lib / name,
                 fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, error);
        if (error) {
            return "";
        }
    }
    if (::chmod(folder.c_str(), 0711) != 0 || ::chmod(bin.c_str(), 0755) != 0 || ::chmod(lib.c_str(), 0755) != 0 ||
        ::chmod(copy.c_str(), 0755) != 0) {
        return "";
    }
    return copy.string();
}

} // namespace zephrane::testing
