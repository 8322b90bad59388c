// svc_tcp.cpp - the TCP service transports: a listener that accepts
// connections, and one transport per connection that rebuilds request
// records from whatever arrives (never blocking on a slow peer) and queues
// its replies until the socket takes them. Connections are bounded in
// number (per peer and in all), in quiet time and in unsent replies.
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "record_marking.h"
#include "svc_internal.h"
#include "xdr_internal.h"

namespace kvrpc {
namespace detail {
namespace {

constexpr int kAcceptsPerWake = 16;
constexpr size_t kReadChunk = 64 * 1024;
// How long a listener stops accepting after accept() failed for want of
// descriptors or memory: the pending connection stays queued, and polling
// on would spin.
constexpr auto kAcceptBackOff = std::chrono::milliseconds(200);

int64_t Ticks(Clock::time_point t) { return t.time_since_epoch().count(); }

class TcpConnection final : public Transport {
  public:
    TcpConnection(UniqueFd socket, Transport *listener, const sockaddr_in &peer, size_t fragmentSize,
                  size_t recordLimit)
        : Transport(std::move(socket), listener), peerAddress(peer.sin_addr.s_addr),
          assembler_(recordLimit) {
        caller = peer;
        socklen_t size = sizeof local;
        if (::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&local), &size) != 0) {
            local = {};
        }
        handle.xp_port = listener->handle.xp_port;
        xdrrec_create(&replies_, static_cast<u_int>(fragmentSize), 0, this, nullptr,
                      &TcpConnection::Queue);
        replies_.x_op = XDR_ENCODE;
        Touch();
    }
    ~TcpConnection() override { xdr_destroy(&replies_); }

    // Requests read but not run yet wait for the replies to drain: both
    // wait for the socket to take bytes (at once when it can).
    short PollEvents() const override { return pending_.empty() && backlog_.empty() ? POLLIN : POLLOUT; }

    Clock::time_point Deadline() const override {
        return Clock::time_point(Clock::duration(lastActive.load())) +
               std::chrono::seconds(State().idleSeconds.load());
    }
    bool OnDeadline(Clock::time_point) override { return false; } // quiet too long

    bool OnReady(short) override {
        // Requests already read run first; then, while few replies wait, read more.
        for (;;) {
            if (!Flush() || !RunBacklog()) {
                return false;
            }
            if (!pending_.empty() || backlog_.empty()) {
                break;
            }
        }
        if (!pending_.empty() || !backlog_.empty()) {
            return true; // the replies go out first; the peer reads them or times out
        }
        thread_local std::vector<uint8_t> chunk(kReadChunk);
        const ssize_t got = ::recv(fd.get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got == 0) {
            return false; // the peer closed the connection
        }
        if (got < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        Touch();
        std::span<const uint8_t> input(chunk.data(), static_cast<size_t>(got));
        if (!RunRequests(input)) {
            return false;
        }
        backlog_.assign(input.begin(), input.end()); // left when too many replies wait
        backlogStart_ = 0;
        return Flush();
    }

    bool SendReply(const ReplyBody &body) override {
        if (!EncodeReply(&replies_, xid, body)) {
            RecordDiscardOutput(&replies_);
            return false;
        }
        return xdrrec_endofrecord(&replies_) != 0;
    }

    const in_addr_t peerAddress; // network order
    // The last time bytes came or went, as Clock ticks; read by the listener.
    std::atomic<int64_t> lastActive{0};

  private:
    void Touch() { lastActive.store(Ticks(Clock::now())); }

    // Runs the complete requests in `input` until it ends or the unsent
    // replies pass the limit; `input` keeps what is left. False when the
    // stream cannot be followed.
    bool RunRequests(std::span<const uint8_t> &input) {
        const size_t unsentLimit = State().maxUnsentBytes.load();
        while (!input.empty() && pending_.size() <= unsentLimit) {
            size_t used = 0;
            const auto step = assembler_.Feed(input, used);
            input = input.subspan(used);
            if (step == RecordAssembler::Step::TooLarge) {
                return false; // a record beyond the limit: the stream cannot be followed
            }
            if (step == RecordAssembler::Step::Record) {
                HandleRequest(*this, assembler_.record());
            }
        }
        return true;
    }

    bool RunBacklog() {
        std::span<const uint8_t> input(backlog_.data() + backlogStart_, backlog_.size() - backlogStart_);
        if (!RunRequests(input)) {
            return false;
        }
        backlogStart_ = backlog_.size() - input.size();
        if (input.empty()) {
            backlog_.clear();
            backlogStart_ = 0;
        }
        return true;
    }

    static int Queue(void *handle, char *bytes, int length) {
        auto *self = static_cast<TcpConnection *>(handle);
        self->pending_.insert(self->pending_.end(), bytes, bytes + length);
        return length;
    }

    // Sends what the socket takes now; false when the connection failed.
    bool Flush() {
        while (!pending_.empty()) {
            const ssize_t sent = ::send(fd.get(), pending_.data(), pending_.size(),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                return errno == EAGAIN || errno == EINTR;
            }
            Touch();
            pending_.erase(pending_.begin(), pending_.begin() + sent);
        }
        return true;
    }

    RecordAssembler assembler_;
    XDR replies_{};
    std::vector<uint8_t> pending_; // framed replies not yet taken by the socket
    std::vector<uint8_t> backlog_; // bytes read but not yet run, while replies wait
    size_t backlogStart_ = 0;
};

class TcpListener final : public Transport {
  public:
    TcpListener(UniqueFd socket, size_t fragmentSize, size_t recordLimit)
        : Transport(std::move(socket), nullptr), fragmentSize_(fragmentSize),
          recordLimit_(recordLimit) {}

    short PollEvents() const override { return backingOff_ ? 0 : POLLIN; }
    Clock::time_point Deadline() const override {
        return backingOff_ ? resumeAt_ : Clock::time_point::max();
    }
    bool OnDeadline(Clock::time_point) override {
        backingOff_ = false;
        return true;
    }

    bool OnReady(short) override {
        if (backingOff_) {
            return true;
        }
        for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
            sockaddr_in peer{};
            socklen_t size = sizeof peer;
            UniqueFd accepted(::accept4(fd.get(), reinterpret_cast<sockaddr *>(&peer), &size,
                                        SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!accepted.valid()) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    backingOff_ = true;
                    resumeAt_ = Clock::now() + kAcceptBackOff;
                }
                break; // none waiting, or one that went away before it was taken
            }
            const int one = 1;
            ::setsockopt(accepted.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            MakeRoomFor(peer.sin_addr.s_addr);
            AddTransport(std::make_unique<TcpConnection>(std::move(accepted), this, peer,
                                                         fragmentSize_, recordLimit_));
        }
        return true;
    }

    bool SendReply(const ReplyBody &) override { return false; }

  private:
    // Before a connection from `peer` is added: when the peer, or the
    // listener as a whole, has its limit of connections, the one quiet
    // longest (of that peer, else of all) is closed. A flood of idle
    // connections thus costs its sender its own oldest ones.
    void MakeRoomFor(in_addr_t peer) {
        ServiceState &state = State();
        std::lock_guard guard(state.lock);
        size_t all = 0;
        size_t fromPeer = 0;
        TcpConnection *quietest = nullptr;
        TcpConnection *quietestOfPeer = nullptr;
        const auto quieter = [](TcpConnection *a, TcpConnection *b) {
            return b == nullptr || a->lastActive.load() < b->lastActive.load();
        };
        for (const auto &t : state.transports) {
            if (t->parent != this || t->closeRequested.load()) {
                continue;
            }
            auto *connection = static_cast<TcpConnection *>(t.get());
            ++all;
            if (quieter(connection, quietest)) {
                quietest = connection;
            }
            if (connection->peerAddress == peer) {
                ++fromPeer;
                if (quieter(connection, quietestOfPeer)) {
                    quietestOfPeer = connection;
                }
            }
        }
        if (fromPeer >= state.maxPerPeer.load()) {
            quietestOfPeer->closeRequested.store(true);
        } else if (all >= state.maxConnections.load()) {
            quietest->closeRequested.store(true);
        }
    }

    size_t fragmentSize_;
    size_t recordLimit_;
    bool backingOff_ = false;
    Clock::time_point resumeAt_{};
};

} // namespace
} // namespace detail

SVCXPRT *svctcp_create(int sock, u_short port, u_int sendsize, u_int recvsize) {
    detail::UniqueFd fd = detail::OpenServiceSocket(sock, SOCK_STREAM, port);
    if (!fd.valid() || ::listen(fd.get(), SOMAXCONN) != 0) {
        if (sock >= 0) {
            fd.release(); // a failed call leaves the caller's socket open
        }
        return nullptr;
    }
    const u_short boundPort = detail::LocalPort(fd.get());
    auto transport = std::make_unique<detail::TcpListener>(
        std::move(fd), sendsize == 0 ? detail::kDefaultFragmentSize : sendsize,
        recvsize == 0 ? detail::kDefaultServiceRecordLimit : recvsize);
    transport->handle.xp_port = boundPort;
    return &detail::AddTransport(std::move(transport))->handle;
}

} // namespace kvrpc
