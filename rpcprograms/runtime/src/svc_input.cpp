// svc_input.cpp - descriptors of the program's own that the service loop
// watches beside its transports (the port mapper's socket for forwarded
// calls): a callback runs on loop 0 whenever one is readable.
#include <poll.h>

#include <algorithm>

#include "svc_internal.h"

namespace kvrpc {
namespace detail {
namespace {

class WatchedInput final : public Transport {
  public:
    WatchedInput(int watched, svc_input_t ready, void *cookie)
        : Transport(UniqueFd(watched), nullptr), ready_(ready), cookie_(cookie) {}
    ~WatchedInput() override { fd.release(); } // the descriptor stays the caller's

    short PollEvents() const override { return POLLIN; }
    bool OnReady(short) override {
        ready_(fd.get(), cookie_);
        return true;
    }
    bool SendReply(const ReplyBody &) override { return false; }
    bool ServedOnItsOwnLoop() const override { return false; }

  private:
    svc_input_t ready_;
    void *cookie_;
};

} // namespace
} // namespace detail

bool_t svc_add_input(int fd, svc_input_t ready, void *cookie) {
    if (fd < 0 || ready == nullptr) {
        return 0;
    }
    detail::AddTransport(std::make_unique<detail::WatchedInput>(fd, ready, cookie));
    return 1;
}

void svc_remove_input(int fd) {
    detail::Transport *watched = nullptr;
    {
        detail::ServiceState &state = detail::State();
        std::lock_guard guard(state.lock);
        const auto found = std::find_if(state.transports.begin(), state.transports.end(), [fd](const auto &t) {
            return t->fd.get() == fd && dynamic_cast<const detail::WatchedInput *>(t.get()) != nullptr;
        });
        if (found != state.transports.end()) {
            watched = found->get();
        }
    }
    if (watched != nullptr) {
        detail::RemoveTransport(watched);
    }
}

} // namespace kvrpc
