// single_instance.h - one monitor per user: the first instance holds a lock
// and receives on a Unix datagram socket in the runtime directory; a second
// start finds the lock taken, sends the first a datagram asking it to come
// to the front, and ends. Qt-free: the window watches listenFd() for
// requests, and taking them never waits.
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
    // Takes the requests that came, without waiting; true when one asked to
    // come forward.
    bool TakeRequest();

private:
    std::string name_;
    std::string socketPath_;
    zephrane::UniqueFd lock_;
    zephrane::UniqueFd listen_;
};

} // namespace qmx::ui
