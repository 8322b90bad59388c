// qmxdump_process.cpp - running qmxdump (or a program that runs it) as a
// child process for the tests.
#include "qmxdump_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "netns_lab.h"
#include "zephrane/reg_text.h"

namespace qmx::dump::testing {

namespace {

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

DumpRegistry::DumpRegistry(const std::vector<std::string> &plugins) {
    std::vector<std::string> paths;
    for (const std::string &p : plugins) paths.push_back(qmx::testing::PluginPath(p));
    std::string error;
    if (zephrane::registry::ImportRegText(qmx::testing::ParsingDllRegText(paths), error) != zephrane::registry::REG_OK)
        throw std::runtime_error("registry import failed: " + error);
}

DumpRegistry::DumpRegistry(ShippedDecoders) {
    const char *build = std::getenv("ZEPHRANE_BUILD_DIR");
    std::string reg = std::string(build != nullptr ? build : ".") + "/share/zephrane/decoders.reg";
    std::string error;
    if (zephrane::registry::ImportRegFile(reg, error) != zephrane::registry::REG_OK)
        throw std::runtime_error("registry import failed: " + error);
}

std::string TestPlugin(const std::string &name) { return std::string(QMX_TEST_PLUGIN_DIR) + "/" + name + ".so"; }

std::string Sample(const std::string &name) { return std::string(QMX_SAMPLES_DIR) + "/" + name; }

std::vector<std::string> QmxdumpArgv(const std::vector<std::string> &args) {
    std::vector<std::string> argv{QMXDUMP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Outcome RunQmxdump(const DumpRegistry &registry, const std::vector<std::string> &args, const std::string &stdoutPath) {
    return RunProgram(registry, QmxdumpArgv(args), stdoutPath);
}

Outcome RunProgram(const DumpRegistry &registry, const std::vector<std::string> &args, const std::string &stdoutPath) {
    return RunningProgram(registry, args, stdoutPath).Wait();
}

RunningProgram::RunningProgram(const DumpRegistry &registry, const std::vector<std::string> &args,
                               const std::string &stdoutPath, int stdoutFd) {
    collectOut_ = stdoutPath.empty() && stdoutFd < 0;
    outPath_ = stdoutPath.empty() ? registry.file("stdout.txt") : stdoutPath;
    errPath_ = registry.file("stderr.txt");

    std::vector<std::string> env =
        zephrane::testing::EnvironmentWith({{"ZEPHRANE_REGISTRY", registry.path()}, {"TZ", "UTC"}});
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings = args;
    std::vector<char *> argv;
    for (std::string &a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + args.at(0) + ": " + std::strerror(spawned));
}

RunningProgram::~RunningProgram() {
    if (ended_) return;
    kill(pid_, SIGKILL);
    Wait();
}

bool RunningProgram::Ended() {
    if (!ended_ && waitpid(pid_, &wstatus_, WNOHANG) == pid_) ended_ = true;
    return ended_;
}

Outcome RunningProgram::Wait() {
    while (!ended_) {
        pid_t waited = waitpid(pid_, &wstatus_, 0);
        if (waited == pid_ || (waited < 0 && errno != EINTR)) ended_ = true;
    }
    Outcome outcome;
    outcome.status = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : -1;
    if (collectOut_) outcome.out = ReadText(outPath_);
    outcome.err = ReadText(errPath_);
    return outcome;
}

} // namespace qmx::dump::testing
