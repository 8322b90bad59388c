// capture_link.cpp - CaptureLink: pktlink's connect, adapter list, bind and
// unbind for the monitor, and the look at the capture service.
#include "capture_link.h"

#include <utility>

#include "pktlink.h"

namespace qmx {

CaptureLink::CaptureLink(CaptureBuffer &buffer, std::string driverName)
    : buffer_(buffer), driverName_(std::move(driverName)) {}

CaptureLink::~CaptureLink() { Disconnect(); }

int CaptureLink::Connect() {
    if (handle_ != 0) return 1;
    handle_ = NmConnectDriver(driverName_.c_str(), nullptr, CaptureBuffer::StoreFrame, &buffer_);
    return handle_ != 0 ? 1 : 0;
}

std::vector<AdapterEntry> CaptureLink::ListAdapters() {
    std::vector<AdapterEntry> adapters;
    char name[PKTLINK_NAME_SIZE];
    char description[PKTLINK_NAME_SIZE];
    for (int mode = ADAPTER_FIRST; NmGetAdapter(handle_, mode, name, description) == 1; mode = ADAPTER_NEXT)
        adapters.push_back({name, description});
    NmGetAdapter(handle_, ADAPTER_CLOSE, name, description);
    return adapters;
}

int CaptureLink::Bind(const char *adapterName, std::string *error) {
    // A service that went away left the link disconnected: a bind starts
    // a new one.
    Connect();
    if (NmBindAdapter(handle_, adapterName) == 1) {
        bound_ = true;
        return 1;
    }
    if (error != nullptr) *error = NmErrorText(NmGetLastError());
    return 0;
}

void CaptureLink::Unbind() {
    if (!bound_) return;
    NmUnbindAdapter(handle_);
    bound_ = false;
}

void CaptureLink::Disconnect() {
    if (handle_ == 0) return;
    Unbind();
    NmDisconnectDriver(handle_);
    handle_ = 0;
}

bool CaptureLink::ServiceAlive(std::string *reason) {
    if (!bound_) return true;
    PktStatistics statistics{};
    if (NmGetStatistics(handle_, &statistics) == 1) return true;
    if (reason != nullptr) *reason = NmErrorText(NmGetLastError());
    // The reader thread has ended with the service. Disconnecting releases
    // it and collects the service's process, so that no defunct child
    // stays behind and the next Bind can start a new service.
    Disconnect();
    return false;
}

} // namespace qmx
