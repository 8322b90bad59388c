// runtime_folder.cpp - the runtime directory, the names in it, and a
// service's lock as seen from outside.
#include "zephrane/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zephrane {

std::string RuntimeDirectory() {
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg == nullptr || xdg[0] != '/') return "/run/zephrane";
    // Root keeps out of another user's runtime folder (sudo -E passes the
    // user's on): a root-owned folder made there would lock the user out.
    struct stat st {};
    if (::geteuid() == 0 && (::stat(xdg, &st) != 0 || st.st_uid != 0)) return "/run/zephrane";
    return std::string(xdg) + "/zephrane";
}

std::string SocketPath(std::string_view name) {
    return RuntimeDirectory() + "/" + std::string(name) + ".sock";
}

std::string LockPath(std::string_view name) {
    return RuntimeDirectory() + "/" + std::string(name) + ".lock";
}

int PrepareRuntimeDirectory(const std::string &directory, std::string *problem) {
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        int saved = errno;
        *problem = directory + ": " + std::strerror(saved);
        return saved;
    }
    struct stat st {};
    if (::lstat(directory.c_str(), &st) != 0) {
        int saved = errno;
        *problem = directory + ": " + std::strerror(saved);
        return saved;
    }
    if (!S_ISDIR(st.st_mode)) {
        *problem = directory + ": not a directory";
        return ENOTDIR;
    }
    // Another user who may write here could replace the socket with his own.
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *problem = directory + ": writable by other users; refusing to place the socket there";
        return EPERM;
    }
    return 0;
}

bool ServiceRunning(std::string_view name) {
    UniqueFd lock(::open(LockPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!lock) return errno != ENOENT;
    // Only a test: taking even a shared lock here could make a service that
    // starts at this moment fail to take its own.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(lock.get(), F_OFD_GETLK, &probe) != 0) return true;
    return probe.l_type != F_UNLCK;
}

UniqueFd TakeServiceLock(std::string_view name) {
    UniqueFd lock(::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return lock;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(lock.get(), F_OFD_SETLK, &whole) != 0) {
        int saved = errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
        lock.reset();
        errno = saved;
    }
    return lock;
}

} // namespace zephrane
