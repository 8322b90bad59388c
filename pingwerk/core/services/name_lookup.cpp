// name_lookup.cpp - host name lookups on threads of their own, waited for at
// most kLookupLimitMs. The waiter and the lookup thread share one state
// object; whichever lets go last frees it, so a lookup that outlives its wait
// writes only into storage that is still alive.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "address_internal.h"
#include "address.h"

namespace pingwerk {
namespace {

uint32_t SystemResolve(const char *name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return 0;
    }
    uint32_t address = 0;
    for (const addrinfo *entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
    return address;
}

bool SystemReverse(uint32_t address, char *name, size_t size) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    return ::getnameinfo(reinterpret_cast<const sockaddr *>(&peer), sizeof peer, name,
                         static_cast<socklen_t>(size), nullptr, 0, NI_NAMEREQD) == 0;
}

constexpr NameResolver kSystemResolver{SystemResolve, SystemReverse};

std::atomic<const NameResolver *> g_resolver{&kSystemResolver};
std::atomic<void (*)(bool)> g_waitCursor{nullptr};

// What one lookup thread and its waiter share.
struct Lookup {
    NameResolver resolver{};
    std::string query;      // the name to resolve
    uint32_t address = 0;   // the address to resolve, or the result of a name
    char name[kHostNameMax + 1] = {};
    bool found = false;
    bool done = false;
    std::mutex lock;
    std::condition_variable finished;
};

class WaitCursor {
  public:
    WaitCursor() : hook_(g_waitCursor.load()) {
        if (hook_ != nullptr) {
            hook_(true);
        }
    }
    ~WaitCursor() {
        if (hook_ != nullptr) {
            hook_(false);
        }
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

  private:
    void (*hook_)(bool);
};

// Runs work(lookup) on a thread of its own; true when it finished within the
// limit (its results are then in `lookup`).
template <typename Work>
bool RunTimed(const std::shared_ptr<Lookup> &lookup, Work work) {
    WaitCursor cursor;
    try {
        std::thread([lookup, work] {
            work(*lookup); // writes only the results' locals of Work
            std::lock_guard<std::mutex> hold(lookup->lock);
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return false; // no thread left: nothing found
    }
    std::unique_lock<std::mutex> hold(lookup->lock);
    return lookup->finished.wait_for(hold, std::chrono::milliseconds(kLookupLimitMs),
                                     [&] { return lookup->done; });
}

} // namespace

void SetNameResolver(const NameResolver *resolver) {
    g_resolver.store(resolver != nullptr ? resolver : &kSystemResolver);
}

void SetWaitCursorHook(void (*hook)(bool waiting)) { g_waitCursor.store(hook); }

uint32_t ResolveHostName(std::string_view name) {
    auto lookup = std::make_shared<Lookup>();
    lookup->resolver = *g_resolver.load();
    lookup->query.assign(name);
    const bool inTime = RunTimed(lookup, [](Lookup &state) {
        const uint32_t address = state.resolver.resolve(state.query.c_str());
        std::lock_guard<std::mutex> hold(state.lock);
        state.address = address;
    });
    if (!inTime) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(lookup->lock);
    return lookup->address;
}

bool LookupHostName(uint32_t address, std::string &name) {
    auto lookup = std::make_shared<Lookup>();
    lookup->resolver = *g_resolver.load();
    lookup->address = address;
    const bool inTime = RunTimed(lookup, [](Lookup &state) {
        char found[kHostNameMax + 1] = {};
        const bool ok = state.resolver.reverse(state.address, found, sizeof found);
        found[kHostNameMax] = '\0';
        std::lock_guard<std::mutex> hold(state.lock);
        state.found = ok && found[0] != '\0';
        std::memcpy(state.name, found, sizeof found);
    });
    if (!inTime) {
        return false;
    }
    std::lock_guard<std::mutex> hold(lookup->lock);
    if (!lookup->found) {
        return false;
    }
    name = lookup->name;
    return true;
}

} // namespace pingwerk
