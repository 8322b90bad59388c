// process_starter.cpp - posix_spawn and execv with an argument vector: no
// shell sees the texts that come from the registry.
#include "process_starter.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace rmshared {

static std::vector<char *> ArgumentVector(const std::vector<std::string> &arguments) {
    std::vector<char *> vector;
    vector.reserve(arguments.size() + 1);
    for (const std::string &argument : arguments) vector.push_back(const_cast<char *>(argument.c_str()));
    vector.push_back(nullptr);
    return vector;
}

int ProcessStarter::CheckStartable(const std::string &program) {
    struct stat info{};
    if (stat(program.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EACCES;
    return access(program.c_str(), X_OK) == 0 ? 0 : errno;
}

int ProcessStarter::RunAndWait(const std::string &program, const std::vector<std::string> &arguments) {
    std::vector<char *> argv = ArgumentVector(arguments);
    pid_t child = 0;
    int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        errno = error;
        return -1;
    }
    const timespec pause{0, 50 * 1000 * 1000};
    for (;;) {
        int status = 0;
        pid_t done = waitpid(child, &status, whileWaiting_ ? WNOHANG : 0);
        if (done == child) return 0;
        if (done < 0 && errno != EINTR) return 0; // started; its end cannot be told
        if (done == 0) {
            whileWaiting_();
            nanosleep(&pause, nullptr);
        }
    }
}

int ProcessStarter::Replace(const std::string &program, const std::vector<std::string> &arguments) {
    std::vector<char *> argv = ArgumentVector(arguments);
    execv(program.c_str(), argv.data());
    return -1;
}

} // namespace rmshared
