// filter.cpp - NmSetFilter, one address item per request, NmSetFilterProgram,
// a filter program in a memory file, NmGetStatistics,
// the service's counters, and NmGetCaptureState, the reader thread's state.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "driver_state.h"
#include "platform/last_error.h"
#include "sniffer/shared_memory.h"
#include "sniffer_protocol.h"

static_assert(sizeof(PktStatistics) == sizeof(sniffer::CaptureStatistics));
static_assert(offsetof(PktStatistics, dropped) == offsetof(sniffer::CaptureStatistics, dropped));
static_assert(offsetof(PktStatistics, kernelDropped) == offsetof(sniffer::CaptureStatistics, kernelDropped));
static_assert(offsetof(PktStatistics, filterItems) == offsetof(sniffer::CaptureStatistics, filterItems));
static_assert(offsetof(PktStatistics, filterRequests) == offsetof(sniffer::CaptureStatistics, filterRequests));

using namespace pktlink;

namespace {

// Fills the request for a kind; false for a kind that is not 1 to 4.
bool BuildFilterRequest(int kind, const uint8_t *value, sniffer::FilterRequest *request) {
    *request = {};
    switch (kind) {
    case FILTER_MAC_A:
        request->which = sniffer::FILTER_BIT_MAC_A;
        std::memcpy(request->macA, value, sizeof request->macA);
        return true;
    case FILTER_MAC_B:
        request->which = sniffer::FILTER_BIT_MAC_B;
        std::memcpy(request->macB, value, sizeof request->macB);
        return true;
    case FILTER_IP_A:
        request->which = sniffer::FILTER_BIT_IP_A;
        std::memcpy(request->ipA, value, sizeof request->ipA);
        return true;
    case FILTER_IP_B:
        request->which = sniffer::FILTER_BIT_IP_B;
        std::memcpy(request->ipB, value, sizeof request->ipB);
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int NmSetFilter(int /*handle*/, int kind, const void *value) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        if ((lib.state.flags & STATE_CONNECTED) == 0) return Fail(PKTERR_NOT_CONNECTED);
        if (kind < FILTER_MAC_A || kind > FILTER_IP_B) return PKTERR_BAD_FILTER_KIND;
        if (value == nullptr) return Fail(EINVAL);
        sniffer::FilterRequest request;
        BuildFilterRequest(kind, static_cast<const uint8_t *>(value), &request);
        // The result follows the last-error value after the request, so a
        // value left by an earlier call must not count.
        platform::SetLastError(0);
        lib.state.device.ControlRequest(sniffer::IOCTL_PKT_SET_FILTER,
                                        {reinterpret_cast<const uint8_t *>(&request), sizeof request}, {});
        return platform::GetLastError() == 0 ? 1 : 0;
    } catch (...) {
        return Fail(ENOMEM);
    }
}

extern "C" int NmSetFilterProgram(int /*handle*/, const void *instructions, uint32_t count) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        if ((lib.state.flags & STATE_CONNECTED) == 0) return Fail(PKTERR_NOT_CONNECTED);
        if (count > sniffer::kMaxProgramInstructions || (count > 0 && instructions == nullptr)) return Fail(EINVAL);
        const size_t bytes = count * sizeof(sniffer::ProgramInstruction);
        // The program travels in a memory file: it is larger than a request.
        zephrane::UniqueFd memory;
        errno = 0;
        if (count > 0) {
            memory = sniffer::CreateSealedMemory("Sniffer filter program", bytes);
            if (!memory || ::pwrite(memory.get(), instructions, bytes, 0) != static_cast<ssize_t>(bytes))
                return Fail(errno != 0 ? errno : EIO);
        }
        const sniffer::ProgramRequest request{count, 0};
        platform::SetLastError(0);
        lib.state.device.ControlRequest(sniffer::IOCTL_PKT_SET_PROGRAM,
                                        {reinterpret_cast<const uint8_t *>(&request), sizeof request}, {},
                                        count > 0 ? memory.get() : -1);
        return platform::GetLastError() == 0 ? 1 : 0;
    } catch (...) {
        return Fail(ENOMEM);
    }
}

extern "C" int NmGetStatistics(int /*handle*/, PktStatistics *statistics) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        if ((lib.state.flags & STATE_CONNECTED) == 0) return Fail(PKTERR_NOT_CONNECTED);
        if (statistics == nullptr) return Fail(EINVAL);
        sniffer::CaptureStatistics reply{};
        if (!lib.state.device.ControlRequest(sniffer::IOCTL_PKT_GET_STATISTICS, {},
                                             {reinterpret_cast<uint8_t *>(&reply), sizeof reply}))
            return 0;
        std::memcpy(statistics, &reply, sizeof reply);
        return 1;
    } catch (...) {
        return Fail(ENOMEM);
    }
}

extern "C" int NmGetCaptureState(int /*handle*/, uint32_t *reason) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        uint32_t why = 0;
        int state = CAPTURE_NOT_BOUND;
        if ((lib.state.flags & STATE_BOUND) != 0) {
            why = lib.state.session->endReason.load(std::memory_order_acquire);
            state = why == 0 ? CAPTURE_RUNNING : CAPTURE_ENDED;
        }
        if (reason != nullptr) *reason = why;
        if (state == CAPTURE_ENDED) platform::SetLastError(why);
        return state;
    } catch (...) {
        return Fail(ENOMEM);
    }
}
