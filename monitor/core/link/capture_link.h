// capture_link.h - the monitor's connection to the capture driver through
// pktlink: connect with the capture ring as the frame callback's context,
// the adapter list, bind and unbind, and the watch that tells when the
// capture service has gone while an adapter is bound.
//
// GUI thread only. Frames arrive on pktlink's reader thread in
// CaptureBuffer::StoreFrame.
#pragma once

#include <string>
#include <vector>

#include "capture_buffer.h"

namespace qmx {

struct AdapterEntry {
    std::string name;
    std::string description;
};

class CaptureLink {
public:
    // driverName: the capture driver to connect to ("Sniffer" for the
    // monitor).
    explicit CaptureLink(CaptureBuffer &buffer, std::string driverName = "Sniffer");
    // Unbinds and disconnects.
    ~CaptureLink();
    CaptureLink(const CaptureLink &) = delete;
    CaptureLink &operator=(const CaptureLink &) = delete;

    // NmConnectDriver(driverName, none, StoreFrame, the ring). 1 or 0; a
    // failure is not reported to the user (the adapters still list).
    int Connect();
    // The adapters, each shown as "%s - %s" (name, description).
    std::vector<AdapterEntry> ListAdapters();
    // 1 bound, 0 failed (reason in *error when given). Connects first when
    // the link is not connected (after the service went away).
    int Bind(const char *adapterName, std::string *error = nullptr);
    void Unbind();
    void Disconnect();
    bool connected() const { return handle_ != 0; }
    int handle() const { return handle_; } // pktlink's handle; 0 when not connected
    bool bound() const { return bound_; }

    // Called on a timer (every second or so) while bound: false once the
    // capture service no longer answers, with its reason; the link is then
    // unbound and disconnected, the service's process collected.
    bool ServiceAlive(std::string *reason);

private:
    CaptureBuffer &buffer_;
    std::string driverName_;
    int handle_ = 0;
    bool bound_ = false;
};

} // namespace qmx
