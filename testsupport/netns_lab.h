// netns_lab.h - the test laboratory of network namespaces: namespaces
// with names that carry the pid (parallel runs never meet), veth links
// between them, child processes started without a shell, commands with a
// time limit and temporary folders. Free of any test framework so that
// benchmarks use it too.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zephrane::testing {

// Why namespaces cannot be made here (not root, no `ip`), or "" when they can.
std::string NetnsUnavailableReason();

// A network namespace of its own, named "<tag><pid>n<count>", with lo up.
// Removed at the end of its life (after leaving it).
class Netns {
  public:
    explicit Netns(const std::string &tag);
    ~Netns();
    Netns(const Netns &) = delete;
    Netns &operator=(const Netns &) = delete;

    bool ok() const { return ok_; }
    const std::string &name() const { return name_; }
    // Moves the calling thread (and the threads and processes it starts
    // afterwards) into the namespace, until Leave or the end of this object.
    bool Enter();
    void Leave();

  private:
    std::string name_;
    bool ok_ = false;
    int home_ = -1; // the namespace the entering thread came from
};

// Joins two namespaces by a veth pair with the addresses given (a.b.c.d/24)
// on either end; false on failure.
bool LinkNamespaces(const Netns &first, const std::string &firstAddress, const Netns &second,
                    const std::string &secondAddress);

// Runs `body` in a child process (forked, in the calling thread's
// namespaces) under another user and group id; its result (0 to 255), or -1
// when it could not run or ran longer than timeoutMs (then killed).
int RunAsUser(uid_t uid, const std::function<int()> &body, int timeoutMs = 20000);

// Runs argv (no shell) and waits at most timeoutMs; the exit code, or -1
// when it could not start, was killed by a signal or ran too long (then killed).
int RunCommand(const std::vector<std::string> &argv, std::string *output = nullptr,
               int timeoutMs = 30000);

// The test's environment with `extra` set on top (replacing a variable of
// the same name), as "NAME=value" entries for a program to start.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string> &extra);

// What the end of a ChildProcess object does to a process still running.
enum class EndOfLife {
    Kill,             // SIGKILL at once
    TerminateThenKill // SIGTERM, SIGKILL when it has not ended after kTerminateGraceMs
};

// How long a process ended with TerminateThenKill has to end on SIGTERM:
// time enough for tcpdump to complete its capture file.
constexpr int kTerminateGraceMs = 5000;

// How a ChildProcess starts and ends.
struct ChildOptions {
    // Set on top of the test's environment (replacing a variable of the same name).
    std::map<std::string, std::string> extraEnv;
    // stdout and stderr appended to this file (made when missing); "" keeps the test's.
    std::string outputFile;
    // stdin from /dev/null rather than the test's.
    bool inputFromNull = false;
    EndOfLife endOfLife = EndOfLife::Kill;
};

// Runs argv (no shell) started as the options say and waits at most
// timeoutMs; the exit code, or -1 when it could not start, was killed by a
// signal or ran too long (then ended as the options say).
int RunCommand(const std::vector<std::string> &argv, const ChildOptions &options, int timeoutMs = 30000);

// A process started by a test, ended at the end of its life (as its options
// say) if still running.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess &&other) noexcept;
    ChildProcess &operator=(ChildProcess &&other) noexcept;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts argv as the options say; false on failure.
    bool Start(const std::vector<std::string> &argv, const ChildOptions &options = {});
    pid_t pid() const { return pid_; }
    bool Running();
    // The exit code once the process has ended within timeoutMs; -1 when it
    // still runs; 128 + signal when a signal ended it.
    int Wait(int timeoutMs);
    // Sends a signal and waits for the end; the exit code as Wait gives it.
    int Stop(int signal, int timeoutMs = 10000);
    // Whether a signal ended the process (Wait's 128 + signal is then not an
    // exit code of its own).
    bool signaled() const { return signaled_; }

  private:
    void End(); // ends and reaps a process still running, as endOfLife_ says

    pid_t pid_ = -1;
    int exitCode_ = -1;
    bool signaled_ = false;
    EndOfLife endOfLife_ = EndOfLife::Kill;
};

// A temporary folder, removed with its contents at the end of its life.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

// Copies a program of the build, and the suite's libraries beside it, to
// folder/bin and folder/lib (the layout its $ORIGIN/../lib search path
// expects), open to every user, and lets every user through folder: a
// program run under another user id must not depend on the build tree's
// folders being open to that user (a clone in a 0700 home or mktemp folder
// is not). The copy's path, or "" when it could not be made.
std::string CopyForAnyUser(const std::string &program, const std::string &folder);

} // namespace zephrane::testing
