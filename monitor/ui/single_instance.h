// single_instance.h - one monitor per user: the first instance holds a lock
// and listens on a Unix socket in the runtime directory; a second start
// finds the lock taken, asks the first over the socket to come to the
// front, and ends. Qt-free: the window watches listenFd() for requests.
#pragma once

#include <string>

#include "zephrane/unique_fd.h"

namespace qmx::ui {

class SingleInstance {
public:
    enum class Outcome {
        First,         // this process is the instance; listenFd() is valid
        OtherRaised,   // another instance runs and was asked to come forward
        Unavailable    // no runtime directory: runs without the guard
    };

    // name is the lock's and socket's name in the runtime directory.
    explicit SingleInstance(std::string name = "QMX");
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    Outcome Claim(std::string *problem);

    int listenFd() const { return listen_.get(); }
    // Accepts one pending request; true when it asked to come forward.
    bool TakeRequest();

private:
    std::string name_;
    std::string socketPath_;
    zephrane::UniqueFd lock_;
    zephrane::UniqueFd listen_;
};

} // namespace qmx::ui
