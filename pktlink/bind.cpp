// bind.cpp - NmBindAdapter and NmUnbindAdapter: the reader thread, the bind
// request with the data event, the ring's mapping, and the start.
#include <cerrno>
#include <cstring>

#include "driver_state.h"
#include "platform/last_error.h"
#include "sniffer/shared_memory.h"
#include "sniffer_protocol.h"

namespace pktlink {
namespace {

template <typename T>
std::span<uint8_t> BytesOf(T &value) {
    return {reinterpret_cast<uint8_t *>(&value), sizeof value};
}

// Lets a reader thread that waits for its start end: a bind that failed
// after the thread was created.
void ReleaseReader(BindSession &session, platform::Thread &thread) {
    session.stop.store(1, std::memory_order_release);
    session.startEvent.Signal();
    if (!thread.WaitForEnd(kUnbindWaitMs)) thread.Abandon();
}

// Maps the ring the service sent; false when it is not a sealed memfd large
// enough for the ring's header and a record at ringAddress.
bool MapRing(BindSession &session, const zephrane::UniqueFd &memory, uint32_t ringAddress) {
    if (!memory) return false;
    const size_t size = sniffer::SealedMemorySize(memory.get());
    if (ringAddress % alignof(sniffer::RingHeader) != 0 ||
        uint64_t{ringAddress} + sniffer::kRingHeaderSize + sniffer::kRecordHeaderSize > size)
        return false;
    session.region = sniffer::MappedRegion::Map(memory.get(), size);
    session.ringAddress = ringAddress;
    return session.region.valid();
}

int Bind(DriverState &s, const char *adapterName) {
    if ((s.flags & STATE_CONNECTED) == 0) return Fail(PKTERR_NOT_CONNECTED);
    if (adapterName == nullptr) return Fail(EINVAL);
    const size_t length = strnlen(adapterName, sniffer::kAdapterNameField);
    if (length >= sniffer::kAdapterNameField) return Fail(PKTERR_ADAPTER_NAME_TOO_LONG);

    auto session = std::make_shared<BindSession>();
    if (!session->startEvent.Create()) return Fail(static_cast<uint32_t>(errno));
    session->dataEvent = s.dataEvent;
    session->connectionWatch = s.device.HangupWatch();
    session->callback = s.callback;
    session->callbackEx = s.callbackEx;
    session->context = s.context;

    platform::Thread thread;
    const bool withContext = s.callback == nullptr;
    if (!thread.Start([session, withContext] { withContext ? ReaderThreadEx(session) : ReaderThread(session); }))
        return Fail(PKTERR_THREAD_FAILED);

    sniffer::BindRequest request{};
    request.event = static_cast<uint32_t>(s.dataEvent->descriptor());
    std::memcpy(request.adapterName, adapterName, length);
    zephrane::UniqueFd memory;
    uint32_t error = 0;
    if (!s.device.ControlRequest(sniffer::IOCTL_PKT_BIND, BytesOf(request), BytesOf(request),
                                 s.dataEvent->descriptor(), &memory)) {
        error = platform::GetLastError();
    } else if (!MapRing(*session, memory, request.ringAddress)) {
        error = EPROTO;
    } else {
        uint8_t address[sniffer::kHardwareAddressSize];
        if (!s.device.ControlRequest(sniffer::IOCTL_PKT_GET_ADDRESS, {}, address) ||
            !s.device.ControlRequest(sniffer::IOCTL_PKT_START, {}, {}))
            error = platform::GetLastError();
    }
    if (error != 0) {
        // The service may hold a bind that this library gives up: one it
        // answered, or one whose answer did not come in time. A service that
        // does not answer now is not waited for again; it takes the unbind
        // after the request it is late with.
        if (error == ETIMEDOUT)
            s.device.PostRequest(sniffer::IOCTL_PKT_UNBIND);
        else if (memory)
            s.device.ControlRequest(sniffer::IOCTL_PKT_UNBIND, {}, {});
        ReleaseReader(*session, thread);
        return Fail(error);
    }
    s.session = std::move(session);
    s.readerThread = std::move(thread);
    s.session->startEvent.Signal();
    s.flags |= STATE_BOUND;
    return 1;
}

} // namespace
} // namespace pktlink

using namespace pktlink;

extern "C" int NmBindAdapter(int /*handle*/, const char *adapterName) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        return Bind(lib.state, adapterName);
    } catch (...) {
        return Fail(ENOMEM);
    }
}

extern "C" void NmUnbindAdapter(int /*handle*/) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        if ((lib.state.flags & STATE_BOUND) == 0) {
            Fail(PKTERR_NOT_BOUND);
            return;
        }
        UnbindLocked(lib.state);
    } catch (...) {
        Fail(ENOMEM);
    }
}
