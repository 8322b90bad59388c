// helper_process.h - a helper program run as a child in a process group of
// its own, without a shell: its standard output and error are one pipe the
// parent reads line by line, its standard input is /dev/null and it
// inherits no other descriptor. Stop ends the whole group at once from any
// thread; the thread that started the child reads and reaps it.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace pingwerk {

class HelperProcess {
  public:
    HelperProcess() = default;
    ~HelperProcess(); // stops and reaps a child still there
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // A run starts: forgets an earlier Stop.
    void Arm();
    // Starts argv[0] with argv; 0, ECANCELED when Stop came since Arm, or
    // the errno value of the failure.
    int Start(const std::vector<std::string> &argv);

    enum ReadResult { kLine, kEnd, kSilent, kTooLong, kFailed };
    // The next line (without "\n"), waiting at most silenceMs for more
    // output. kEnd: the output was closed (the group ended) before a line.
    ReadResult ReadLine(std::string &line, int silenceMs);

    // Kills the group (SIGKILL); any thread, any time, also before Start.
    void Stop();
    bool Stopped() const;

    // Waits for the child's end after it closed its output (or was
    // stopped); its wait status, -1 when there was none.
    int Wait();

    static constexpr size_t kLineMax = 512;

  private:
    mutable std::mutex lock_; // pid_, stopped_: Stop comes from other threads
    pid_t pid_ = 0;           // the child until reaped; also its group's id
    bool stopped_ = false;
    int fd_ = -1;             // the read end; the starting thread's
    std::string pending_;     // read but not yet a whole line
};

// The path of `relative` from the directory of this program; empty when the
// program's own path cannot be read.
std::string BesideProgram(const char *relative);

} // namespace pingwerk
