// qmxdump_process.h - test support: runs the built qmxdump program with a
// private registry and collects its exit status, stdout and stderr.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "chain_fixture.h"

namespace qmx::dump::testing {

struct Outcome {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A registry in a temporary directory that lists the given plug-ins (names
// of built plug-ins, or paths) under the monitor's ParsingDLL key. It is
// also this process's registry while it lives.
struct ShippedDecoders {};

class DumpRegistry {
public:
    explicit DumpRegistry(const std::vector<std::string> &plugins);
    // The build's decoders.reg, every shipped plug-in the build produced.
    explicit DumpRegistry(ShippedDecoders);
    const std::string &path() const { return registry_.path(); }
    std::string file(const std::string &name) const { return registry_.directory() + "/" + name; }

private:
    qmx::testing::TemporaryRegistry registry_;
};

// Runs a program (argv[0] a path) with the registry and TZ=UTC in its
// environment; stdout goes to stdoutPath when one is given (its content is
// then not collected).
Outcome RunProgram(const DumpRegistry &registry, const std::vector<std::string> &argv,
                   const std::string &stdoutPath = "");

// A program started as RunProgram starts it, running on while the test goes
// on. stdout goes to stdoutPath, or to the descriptor stdoutFd when it is not
// -1 (its content is then not collected), else to a file that Wait reads.
class RunningProgram {
public:
    RunningProgram(const DumpRegistry &registry, const std::vector<std::string> &argv,
                   const std::string &stdoutPath = "", int stdoutFd = -1);
    // Kills and collects a program that still runs.
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    pid_t pid() const { return pid_; }
    const std::string &stdoutPath() const { return outPath_; }
    // True once the program has ended (it is then collected).
    bool Ended();
    // Waits for the end; the exit status and what it wrote.
    Outcome Wait();

private:
    pid_t pid_ = -1;
    int wstatus_ = 0;
    bool ended_ = false;
    bool collectOut_ = false;
    std::string outPath_, errPath_;
};

// The command line of qmxdump with the arguments.
std::vector<std::string> QmxdumpArgv(const std::vector<std::string> &args);

// Runs qmxdump with the arguments, the registry and TZ=UTC; stdout goes to
// stdoutPath when one is given (its content is then not collected).
Outcome RunQmxdump(const DumpRegistry &registry, const std::vector<std::string> &args,
                   const std::string &stdoutPath = "");

// The path of a test plug-in of the build, such as "tp_link".
std::string TestPlugin(const std::string &name);

// The file of the repository's samples directory.
std::string Sample(const std::string &name);

} // namespace qmx::dump::testing
