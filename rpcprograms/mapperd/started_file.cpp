// started_file.cpp - the "started" file, made and removed inside a folder
// that was opened without following links and checked first.
#include "started_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mapperd {
namespace {

constexpr const char *kRootFolder = "/run/zephrane";

bool Fail(std::string *problem, const std::string &text) {
    *problem = text;
    return false;
}

} // namespace

StartedFile::~StartedFile() {
    if (fd_ >= 0) {
        struct stat now{};
        // Someone with a right to the folder may have put another file in
        // its place: that one is not ours to remove.
        if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == device_ &&
            now.st_ino == inode_) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }
    Close();
}

void StartedFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}

bool StartedFile::Prepare(const std::string &path, std::string *problem) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return Fail(problem, path + ": not a file in a folder");
    }
    const std::string folder = path.substr(0, slash);
    name_ = path.substr(slash + 1);
    const bool rootFolder = folder == kRootFolder;
    if (rootFolder && ::geteuid() != 0) {
        return Fail(problem, std::string(kRootFolder) +
                                 " belongs to root and XDG_RUNTIME_DIR is not set: set it to your runtime "
                                 "folder to run mapperd as this user");
    }
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        return Fail(problem, folder + ": " + std::strerror(errno));
    }
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_ < 0) {
        return Fail(problem, folder + ": " +
                                 (errno == ELOOP || errno == ENOTDIR ? "not a folder (or a symbolic link)"
                                                                     : std::strerror(errno)));
    }
    struct stat info{};
    if (::fstat(folder_, &info) != 0) {
        return Fail(problem, folder + ": " + std::strerror(errno));
    }
    // Whoever else may write there could swap the file for a link between
    // our steps; the root fallback must be root's alone.
    const bool ownerFits = rootFolder ? info.st_uid == 0 : info.st_uid == ::geteuid() || info.st_uid == 0;
    if (!ownerFits || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Fail(problem, folder + ": owned by another user or writable by others; refusing to place " +
                                 name_ + " there");
    }
    // A file a running mapperd holds stays: it is right, and this start will
    // fail at port 111 without taking it away.
    const int existing = ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing >= 0) {
        struct stat file{};
        const bool held = ::fstat(existing, &file) == 0 && S_ISREG(file.st_mode) &&
                          ::flock(existing, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(existing);
        if (held) {
            return true;
        }
    }
    if (::unlinkat(folder_, name_.c_str(), 0) != 0 && errno != ENOENT) {
        return Fail(problem, path + ": " + std::strerror(errno));
    }
    return true;
}

bool StartedFile::Create() {
    if (folder_ < 0) {
        return false;
    }
    // Whatever stands there now (a stale file, a planted link) goes; the
    // new file is made fresh or not at all.
    if (::unlinkat(folder_, name_.c_str(), 0) != 0 && errno != ENOENT) {
        return false;
    }
    fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return false;
    }
    // Best effort: only a later start's stale-file check reads the lock.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    struct stat info{};
    char pid[32];
    const int length = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(::getpid()));
    if (::fstat(fd_, &info) != 0 || ::write(fd_, pid, static_cast<size_t>(length)) != length) {
        ::unlinkat(folder_, name_.c_str(), 0); // it must never outlive a failed start
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

} // namespace mapperd
