// output_file.cpp - opening an output beside its target, and renaming it into
// place once it is whole.
#include "zephrane/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zephrane {

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows links at the last place of the path until it names something that
// is not a link, or nothing. A link in a folder of the path needs no care:
// the rename happens inside whatever folder that resolves to.
bool FollowLinks(std::string *path) {
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char text[4096];
        const ssize_t n = ::readlink(path->c_str(), text, sizeof text - 1);
        if (n < 0) return false;
        const std::string link(text, static_cast<size_t>(n));
        *path = link[0] == '/' ? link : FolderOf(*path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// Creates an unused name beside target, readable as the umask allows.
int CreateTemporary(const std::string &target, std::string *temporary) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long word = 0;
        if (::getrandom(&word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) return -1;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx", word & 0xFFFFFFFFFFFFull);
        *temporary = folder + "." + base + suffix;
        const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

int OutputFile::Open(const std::string &path) {
    Abandon();
    if (path == "-") return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return -1;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (exists && !S_ISREG(st.st_mode)) return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    std::string target = path;
    if (!FollowLinks(&target)) return -1;
    struct stat named {};
    if (exists && (::stat(target.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)) {
        // A link that reaches a file through no name of it (/proc/self/fd/N
        // of a file already removed): that file is all there is to write.
        return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    }
    const int fd = CreateTemporary(target, &temporary_);
    if (fd < 0) {
        temporary_.clear();
        return -1;
    }
    if (exists) {
        // The new file keeps the old one's permissions (and, for root, its
        // owner), as an edit in place would.
        ::fchmod(fd, st.st_mode & 07777);
        if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) ::fchmod(fd, st.st_mode & 0777);
    }
    target_ = target;
    return fd;
}

bool OutputFile::Commit() {
    if (temporary_.empty()) return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int saved = errno;
        Abandon();
        errno = saved;
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::Abandon() {
    if (temporary_.empty()) return;
    const int saved = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = saved;
}

bool SameFile(const std::string &a, const std::string &b) {
    if (a == "-" || b == "-") return false;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace zephrane
