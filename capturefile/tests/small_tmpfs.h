// small_tmpfs.h - test support: a small tmpfs mounted on a fresh temporary
// directory, to fill a file system on purpose. Needs root (CAP_SYS_ADMIN).
#pragma once

#include <string>

namespace qmx::testing {

class SmallTmpfs {
public:
    // Mounts a tmpfs of `bytes` (rounded up to pages by the kernel).
    explicit SmallTmpfs(unsigned long bytes);
    // Unmounts it and removes the directory.
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount failed, for the skip message.
    const std::string &error() const { return error_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace qmx::testing
