// qmxdump_process.cpp - running qmxdump as a child process for the tests.
#include "qmxdump_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "zephrane/reg_text.h"

extern char **environ;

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

Outcome RunQmxdump(const DumpRegistry &registry, const std::vector<std::string> &args, const std::string &stdoutPath) {
    std::vector<std::string> argv{QMXDUMP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(registry, argv, stdoutPath);
}

Outcome RunProgram(const DumpRegistry &registry, const std::vector<std::string> &args, const std::string &stdoutPath) {
    std::string outPath = stdoutPath.empty() ? registry.file("stdout.txt") : stdoutPath;
    std::string errPath = registry.file("stderr.txt");

    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZEPHRANE_REGISTRY=", 18) != 0 && std::strncmp(*e, "TZ=", 3) != 0) env.emplace_back(*e);
    env.push_back("ZEPHRANE_REGISTRY=" + registry.path());
    env.push_back("TZ=UTC");
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings = args;
    std::vector<char *> argv;
    for (std::string &a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + args.at(0) + ": " + std::strerror(spawned));
    int wstatus = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &wstatus, 0);
    } while (waited < 0 && errno == EINTR);
    Outcome outcome;
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (stdoutPath.empty()) outcome.out = ReadText(outPath);
    outcome.err = ReadText(errPath);
    return outcome;
}

} // namespace qmx::dump::testing
