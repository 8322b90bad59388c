// client_session.cpp - answering the six control requests (and the
// statistics request) of one client.
#include "client_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "day_clock.h"
#include "packet_source.h"
#include "replay_source.h"
#include "service_messages.h"
#include "sniffer/adapter_list.h"

namespace sniffer {
namespace {

template <typename T>
std::span<const uint8_t> BytesOf(const T &value) {
    return {reinterpret_cast<const uint8_t *>(&value), sizeof value};
}

// The descriptor that came with a bind must be an eventfd: the service
// writes 8-byte counts to it and to nothing else.
bool IsEventFd(int fd) {
    char link[64];
    char target[64] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 && std::strcmp(target, "anon_inode:[eventfd]") == 0;
}

} // namespace

ClientSession::ClientSession(UniqueFd client, const ServiceSettings &settings)
    : client_(std::move(client)), settings_(settings) {}

ClientSession::~ClientSession() { EndBinding(); }

void ClientSession::Reply(const MessageHeader &request, int status, std::span<const uint8_t> payload, int attachFd) {
    // A failed send means the client is gone; the next receive sees it.
    SendMessage(client_.get(), request.code, request.sequence, static_cast<uint32_t>(status),
                status == 0 ? payload : std::span<const uint8_t>{}, status == 0 ? attachFd : -1);
}

bool ClientSession::HandleRequest() {
    Message request;
    int received = ReceiveMessage(client_.get(), request);
    if (received == ECONNRESET) return false;
    if (received == EAGAIN) return true; // nothing there after all
    if (received != 0) {
        if (received == EPROTO) {
            Reply(request.header, EPROTO);
            return true;
        }
        return false;
    }
    const MessageHeader &asked = request.header;
    const uint32_t code = request.header.code;
    const size_t length = request.header.length;
    switch (code) {
    case IOCTL_PKT_CONNECT: {
        const uint32_t version = kServiceVersion;
        Reply(asked, 0, BytesOf(version));
        break;
    }
    case IOCTL_PKT_BIND: {
        BindRequest reply{};
        int status = length == sizeof(BindRequest) ? Bind(request) : EINVAL;
        if (status == 0) {
            std::memcpy(&reply, request.payload.data(), sizeof reply);
            reply.ringAddress = 0; // the ring starts the library's mapping
            Reply(asked, 0, BytesOf(reply), binding_->memory.get());
        } else {
            Reply(asked, status);
        }
        break;
    }
    case IOCTL_PKT_GET_ADDRESS: {
        if (!binding_) {
            Reply(asked, ENOTCONN);
            break;
        }
        const std::array<uint8_t, 6> address = binding_->source->hardwareAddress();
        Reply(asked, 0, address);
        break;
    }
    case IOCTL_PKT_START:
        if (!binding_) {
            Reply(asked, ENOTCONN);
        } else {
            if (!binding_->started) binding_->source->Start();
            binding_->started = true;
            Reply(asked, 0);
        }
        break;
    case IOCTL_PKT_SET_FILTER:
        Reply(asked, length == sizeof(FilterRequest) ? SetFilter(request) : EINVAL);
        break;
    case IOCTL_PKT_SET_PROGRAM:
        Reply(asked, length == sizeof(ProgramRequest) ? SetProgram(request) : EINVAL);
        break;
    case IOCTL_PKT_UNBIND:
        Reply(asked, Unbind());
        break;
    case IOCTL_PKT_GET_STATISTICS: {
        const CaptureStatistics stats = Statistics();
        Reply(asked, 0, BytesOf(stats));
        break;
    }
    default:
        Reply(asked, EINVAL);
        break;
    }
    return true;
}

int ClientSession::Bind(Message &request) {
    if (binding_) return EBUSY;
    BindRequest bind;
    std::memcpy(&bind, request.payload.data(), sizeof bind);
    if (std::memchr(bind.adapterName, '\0', sizeof bind.adapterName) == nullptr) return EINVAL;
    const std::string adapter = bind.adapterName;
    if (!request.attached || !IsEventFd(request.attached.get())) return EBADF;

    auto binding = std::make_unique<Binding>();
    binding->adapter = adapter;
    const DayClock clock = DayClock::StartingToday();
    int error = 0;
    std::string problem;
    if (auto replay = FindReplayAdapter(adapter)) {
        binding->source = ReplaySource::Open(*replay, ReplayFast(), clock, &error, &problem);
    } else if (IsCaptureInterface(adapter) && settings_.replayOnly) {
        error = EPERM;
        problem = LiveCaptureRefusal(adapter);
    } else if (IsCaptureInterface(adapter)) {
        binding->source = PacketSource::Open(adapter, filter_, clock, &error, &problem);
    } else {
        error = ENODEV;
        problem = "no adapter named " + adapter;
    }
    if (!binding->source) {
        Say("%s", problem.c_str());
        return error != 0 ? error : EIO;
    }

    binding->memory = CreateSealedMemory("Sniffer ring", settings_.ringSize);
    if (binding->memory) binding->region = MappedRegion::Map(binding->memory.get(), settings_.ringSize);
    if (!binding->region.valid()) {
        int saved = errno;
        Say("cannot allocate a frame ring of %u bytes: %s", settings_.ringSize, std::strerror(saved));
        return saved != 0 ? saved : ENOMEM;
    }
    binding->ring = std::make_unique<RingWriter>(binding->region.bytes(), kDriverSpaceBase);
    binding->dataEvent = std::move(request.attached);
    binding->delivery = std::make_unique<FrameDelivery>(*binding->ring, filter_, binding->dataEvent.get());
    binding_ = std::move(binding);
    return 0;
}

int ClientSession::SetFilter(const Message &request) {
    FilterRequest filter;
    std::memcpy(&filter, request.payload.data(), sizeof filter);
    if (!filter_.Apply(filter)) return EINVAL;
    ++filterRequests_;
    if (binding_) binding_->source->FilterChanged(filter_);
    return 0;
}

// The program comes in a memory file of the client's: only a sealed memfd is
// read (a pipe or a device could block the service or never end), and only
// when its size is exactly that of the instructions announced.
int ClientSession::SetProgram(const Message &request) {
    ProgramRequest asked;
    std::memcpy(&asked, request.payload.data(), sizeof asked);
    if (asked.reserved != 0 || asked.instructions > kMaxProgramInstructions) return EINVAL;
    std::vector<ProgramInstruction> program(asked.instructions);
    if (asked.instructions > 0) {
        const int fd = request.attached.get();
        if (fd < 0) return EBADF;
        const size_t bytes = program.size() * sizeof(ProgramInstruction);
        const size_t size = SealedMemorySize(fd);
        if (size == 0) return EBADF;
        if (size != bytes) return EINVAL;
        size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::pread(fd, reinterpret_cast<uint8_t *>(program.data()) + done, bytes - done,
                                      static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : EINVAL;
            done += static_cast<size_t>(n);
        }
    }
    if (!filter_.SetProgram(program)) return EINVAL;
    if (binding_) binding_->source->FilterChanged(filter_);
    return 0;
}

CaptureStatistics ClientSession::Statistics() {
    CaptureStatistics stats = lastBind_;
    if (binding_) {
        binding_->kernelDropped += binding_->source->TakeKernelDrops();
        stats = binding_->delivery->counters();
        stats.kernelDropped = binding_->kernelDropped;
    }
    stats.filterItems = filter_.items();
    stats.filterRequests = filterRequests_;
    return stats;
}

int ClientSession::Unbind() {
    if (!binding_) return ENOTCONN;
    EndBinding();
    return 0;
}

void ClientSession::EndBinding() {
    if (!binding_) return;
    lastBind_ = Statistics();
    if (lastBind_.dropped != 0 || lastBind_.kernelDropped != 0) {
        Say("%s: %llu frames delivered, %llu dropped because the ring was full, %llu dropped by the kernel",
            binding_->adapter.c_str(), static_cast<unsigned long long>(lastBind_.delivered),
            static_cast<unsigned long long>(lastBind_.dropped),
            static_cast<unsigned long long>(lastBind_.kernelDropped));
    }
    binding_.reset();
}

int ClientSession::sourceDescriptor() const { return binding_ ? binding_->source->pollDescriptor() : -1; }

int ClientSession::sourceTimeoutMs() const { return binding_ ? binding_->source->TimeoutMs() : -1; }

void ClientSession::RunSource() {
    if (binding_ && binding_->started) binding_->source->Run(*binding_->delivery);
}

} // namespace sniffer
