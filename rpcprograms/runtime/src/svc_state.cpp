// svc_state.cpp - the table of transports and registered programs, the
// request path, and the calls a dispatch routine makes.
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "svc_internal.h"
#include "xdr_internal.h"

namespace kvrpc {
namespace detail {

Transport::Transport(UniqueFd socket, Transport *parentTransport)
    : fd(std::move(socket)), parent(parentTransport) {
    handle.xp_sock = fd.get();
    handle.xp_transport = this;
}

ServiceState::ServiceState()
    : exitEvent(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      changedEvent(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ServiceState &State() {
    static ServiceState state;
    return state;
}

Transport *AddTransport(std::unique_ptr<Transport> transport) {
    ServiceState &state = State();
    Transport *added = transport.get();
    {
        std::lock_guard guard(state.lock);
        if (added->parent != nullptr) {
            added->owner.store(added->parent->owner.load());
        }
        state.transports.push_back(std::move(transport));
        state.generation.fetch_add(1);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(state.changedEvent.get(), &one, sizeof one);
    return added;
}

void RemoveTransport(Transport *transport) {
    ServiceState &state = State();
    std::vector<std::unique_ptr<Transport>> closing;
    {
        std::lock_guard guard(state.lock);
        auto &all = state.transports;
        const auto kept = std::stable_partition(all.begin(), all.end(), [transport](const auto &t) {
            return t.get() != transport && t->parent != transport;
        });
        std::move(kept, all.end(), std::back_inserter(closing));
        all.erase(kept, all.end());
        state.generation.fetch_add(1);
    }
    // Destroyed outside the lock; `closing` closes the sockets here.
}

void HandleRequest(Transport &transport, std::span<const uint8_t> message) {
    XDR decoder;
    DecodeFrom(&decoder, message);
    CallHeader header;
    const CallCheck check = DecodeCallHeader(&decoder, header);
    transport.xid = header.xid;
    switch (check) {
    case CallCheck::Ignore:
        return;
    case CallCheck::RpcMismatch:
        transport.SendReply({.kind = ReplyBody::Kind::RpcMismatch});
        return;
    case CallCheck::BadCredential:
        transport.SendReply({.kind = ReplyBody::Kind::AuthError});
        return;
    case CallCheck::Ok:
        break;
    }

    dispatch_t dispatch = nullptr;
    bool programKnown = false;
    u_int low = UINT32_MAX;
    u_int high = 0;
    {
        ServiceState &state = State();
        std::lock_guard guard(state.lock);
        for (const auto &callout : state.callouts) {
            if (callout.prog != header.prog) {
                continue;
            }
            programKnown = true;
            low = std::min(low, callout.vers);
            high = std::max(high, callout.vers);
            if (callout.vers == header.vers) {
                dispatch = callout.dispatch;
            }
        }
    }
    if (dispatch == nullptr) {
        ReplyBody body;
        body.status = programKnown ? kProgMismatch : kProgUnavail;
        body.low = low;
        body.high = high;
        transport.SendReply(body);
        return;
    }
    transport.arguments = message.subspan(message.size() - decoder.x_handy);
    svc_req request{header.prog, header.vers, header.proc, header.cred, &transport.handle};
    dispatch(&request, &transport.handle);
    transport.arguments = {};
}

} // namespace detail

namespace {

void SendStatus(SVCXPRT *xprt, detail::AcceptStat status) {
    if (xprt != nullptr && xprt->xp_transport != nullptr) {
        detail::ReplyBody body;
        body.status = status;
        xprt->xp_transport->SendReply(body);
    }
}

} // namespace

void svc_destroy(SVCXPRT *xprt) {
    if (xprt != nullptr && xprt->xp_transport != nullptr) {
        detail::RemoveTransport(xprt->xp_transport);
    }
}

bool_t svc_register(SVCXPRT *xprt, u_int prog, u_int vers, dispatch_t dispatch, int protocol) {
    if (xprt == nullptr || dispatch == nullptr) {
        return 0;
    }
    {
        detail::ServiceState &state = detail::State();
        std::lock_guard guard(state.lock);
        const auto same = std::find_if(state.callouts.begin(), state.callouts.end(),
                                       [&](const auto &c) { return c.prog == prog && c.vers == vers; });
        if (same == state.callouts.end()) {
            state.callouts.push_back({prog, vers, dispatch, {}});
        } else if (same->dispatch != dispatch) {
            return 0; // another routine serves this version already
        }
    }
    if (protocol == 0) {
        return 1;
    }
    if (!pmap_set(prog, vers, protocol, xprt->xp_port)) {
        return 0;
    }
    detail::ServiceState &state = detail::State();
    std::lock_guard guard(state.lock);
    for (auto &callout : state.callouts) {
        if (callout.prog == prog && callout.vers == vers) {
            callout.mapped.push_back({static_cast<u_int>(protocol), xprt->xp_port});
        }
    }
    return 1;
}

void svc_unregister(u_int prog, u_int vers) {
    std::vector<detail::ServiceState::Mapped> mapped;
    {
        detail::ServiceState &state = detail::State();
        std::lock_guard guard(state.lock);
        for (const auto &callout : state.callouts) {
            if (callout.prog == prog && callout.vers == vers) {
                mapped = callout.mapped;
            }
        }
        std::erase_if(state.callouts, [&](const auto &c) { return c.prog == prog && c.vers == vers; });
    }
    // UNSET takes every protocol of (prog, vers) at once. Another server
    // that has registered the version since (it removes the older entries
    // first) must keep its entries: unset only while none of what this
    // process registered names another port now.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ours = false;
    for (const auto &entry : mapped) {
        const u_short now = pmap_getport(&local, prog, vers, entry.protocol);
        if (now != 0 && now != entry.port) {
            return;
        }
        ours = ours || now == entry.port;
    }
    if (ours) {
        pmap_unset(prog, vers);
    }
}

bool_t svc_getargs(SVCXPRT *xprt, xdrproc_t proc, void *argsp) {
    if (xprt == nullptr || xprt->xp_transport == nullptr || proc == nullptr) {
        return 0;
    }
    XDR decoder;
    detail::DecodeFrom(&decoder, xprt->xp_transport->arguments);
    if (!proc(&decoder, argsp)) {
        xdr_free(proc, argsp); // nothing half-decoded is left behind
        return 0;
    }
    return 1;
}

bool_t svc_freeargs(SVCXPRT *, xdrproc_t proc, void *argsp) {
    if (proc == nullptr) {
        return 0;
    }
    XDR freeing{};
    freeing.x_op = XDR_FREE;
    return proc(&freeing, argsp);
}

bool_t svc_sendreply(SVCXPRT *xprt, xdrproc_t proc, void *resultp) {
    if (xprt == nullptr || xprt->xp_transport == nullptr) {
        return 0;
    }
    detail::ReplyBody body;
    body.results = proc;
    body.object = resultp;
    return xprt->xp_transport->SendReply(body) ? 1 : 0;
}

void svcerr_noproc(SVCXPRT *xprt) { SendStatus(xprt, detail::kProcUnavail); }
void svcerr_decode(SVCXPRT *xprt) { SendStatus(xprt, detail::kGarbageArgs); }
void svcerr_systemerr(SVCXPRT *xprt) { SendStatus(xprt, detail::kSystemErr); }

u_int svc_getxid(const SVCXPRT *xprt) {
    return xprt != nullptr && xprt->xp_transport != nullptr ? xprt->xp_transport->xid : 0;
}

bool_t svc_sendreply_to(SVCXPRT *xprt, const sockaddr_in *caller, const sockaddr_in *local, u_int xid,
                        xdrproc_t proc, void *resultp) {
    if (xprt == nullptr || xprt->xp_transport == nullptr || caller == nullptr) {
        return 0;
    }
    detail::ReplyBody body;
    body.results = proc;
    body.object = resultp;
    const in_addr from = local != nullptr ? local->sin_addr : in_addr{htonl(INADDR_ANY)};
    return xprt->xp_transport->SendReplyTo(*caller, from, xid, body) ? 1 : 0;
}

void svc_setlimits(const svc_limits *limits) {
    if (limits == nullptr) {
        return;
    }
    detail::ServiceState &state = detail::State();
    const auto keep = [](std::atomic<u_int> &field, u_int value) {
        if (value != 0) {
            field.store(value);
        }
    };
    keep(state.maxConnections, limits->max_connections);
    keep(state.maxPerPeer, limits->max_per_peer);
    keep(state.idleSeconds, limits->idle_seconds);
    keep(state.maxUnsentBytes, limits->max_unsent_bytes);
}

void svc_getlimits(svc_limits *limits) {
    if (limits == nullptr) {
        return;
    }
    const detail::ServiceState &state = detail::State();
    *limits = {state.maxConnections.load(), state.maxPerPeer.load(), state.idleSeconds.load(),
               state.maxUnsentBytes.load()};
}

namespace {

// Copies one address of the current request, or zeroes when there is none.
void CopyRequestAddress(sockaddr_in *area, const SVCXPRT *xprt, sockaddr_in detail::Transport::*address) {
    if (area == nullptr) {
        return;
    }
    if (xprt == nullptr || xprt->xp_transport == nullptr) {
        std::memset(area, 0, sizeof *area);
        return;
    }
    std::memcpy(area, &(xprt->xp_transport->*address), sizeof *area);
}

} // namespace

void svc_getcaller(sockaddr_in *area, const SVCXPRT *xprt) {
    CopyRequestAddress(area, xprt, &detail::Transport::caller);
}

void svc_getlocal(sockaddr_in *area, const SVCXPRT *xprt) {
    CopyRequestAddress(area, xprt, &detail::Transport::local);
}

} // namespace kvrpc
