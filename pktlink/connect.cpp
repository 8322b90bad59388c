// connect.cpp - NmConnectDriver and NmDisconnectDriver: the service path
// (start the service, open its device, send the connect request) and its undoing.
#include <cerrno>
#include <cstring>
#include <string_view>

#include "driver_state.h"
#include "platform/last_error.h"
#include "sniffer_protocol.h"

namespace pktlink {
namespace {

bool ConnectService(DriverState &s, const char *driverName, FrameCallback callback, FrameCallbackEx callbackEx,
                    void *context) {
    if (driverName == nullptr) return Fail(PKTERR_SERVICE_FAILED);
    const size_t length = strnlen(driverName, sniffer::kMaxDriverName + 1);
    if (length > sniffer::kMaxDriverName) return Fail(PKTERR_NAME_TOO_LONG);
    const std::string_view name(driverName, length);

    // Already running (another program's), missing, or failing to start.
    if (s.service.Start(name) != platform::Service::StartResult::Started) return Fail(PKTERR_SERVICE_FAILED);
    if (!s.device.Open(name)) {
        s.service.Stop();
        return Fail(PKTERR_OPEN_FAILED);
    }
    s.context = context;
    s.dataEvent = std::make_shared<platform::Event>();
    if (!s.dataEvent->Create()) {
        const int error = errno;
        s.device.Close();
        s.service.Stop();
        return Fail(static_cast<uint32_t>(error));
    }
    s.callback = callback;
    s.callbackEx = callbackEx;
    uint8_t reply[sniffer::kConnectReplySize];
    // A service that does not take the connect request is as unreachable
    // as one whose device does not open.
    if (!s.device.ControlRequest(sniffer::IOCTL_PKT_CONNECT, {}, reply)) {
        s.device.Close();
        s.service.Stop();
        return Fail(PKTERR_OPEN_FAILED);
    }
    s.flags |= STATE_CONNECTED;
    return true;
}

} // namespace
} // namespace pktlink

using namespace pktlink;

extern "C" int NmConnectDriver(const char *driverName, FrameCallback callback, FrameCallbackEx callbackEx,
                               void *context) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        if ((lib.state.flags & STATE_CONNECTED) != 0) return Fail(PKTERR_ALREADY_CONNECTED);
        lib.platform = kPlatformService;
        if (ConnectService(lib.state, driverName, callback, callbackEx, context)) return 1;
        lib.state = DriverState{};
        return 0;
    } catch (...) {
        return Fail(ENOMEM);
    }
}

extern "C" void NmDisconnectDriver(int /*handle*/) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        DriverState &s = lib.state;
        if ((s.flags & STATE_CONNECTED) == 0) {
            Fail(PKTERR_NOT_CONNECTED);
            return;
        }
        // Unbinding first means no callback comes after the disconnect.
        if ((s.flags & STATE_BOUND) != 0) UnbindLocked(s);
        s.device.Close();
        s.dataEvent.reset();
        s.service.Stop();
        lib.platform = 0;
        lib.state = DriverState{};
    } catch (...) {
        Fail(ENOMEM);
    }
}
