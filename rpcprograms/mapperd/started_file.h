// started_file.h - the "started" file that tells clients the port mapper
// serves: $XDG_RUNTIME_DIR/zephrane/pmapstarted, or /run/zephrane/ for root.
//
// mapperd often runs as root, and the folder may be another user's (su,
// sudo -E keep XDG_RUNTIME_DIR), so every step works on the folder opened
// once without following links and checked: a directory owned by this user
// or root that nobody else may write. The file is made anew (never opened
// when it exists, never through a link) and removed only while it is still
// the file this process made.
#pragma once

#include <sys/types.h>

#include <string>

namespace mapperd {

class StartedFile {
  public:
    StartedFile() = default;
    ~StartedFile();
    StartedFile(const StartedFile &) = delete;
    StartedFile &operator=(const StartedFile &) = delete;

    // Opens and checks the folder of `path` (creating it when missing) and
    // removes a stale file: one that no running mapperd holds. False with
    // the reason in *problem.
    bool Prepare(const std::string &path, std::string *problem);
    // Creates the file with this process's pid, locked while it runs.
    bool Create();

  private:
    void Close();

    std::string name_;  // the file's name in the folder
    int folder_ = -1;   // the checked folder
    int fd_ = -1;       // the file this process made, open and locked
    dev_t device_ = 0;  // and its identity, to remove only that one
    ino_t inode_ = 0;
};

} // namespace mapperd
