// adapter_listing.cpp - listing the capture adapters through pktlink.
#include "adapter_listing.h"

#include <cstring>

#include "dump_options.h"
#include "pktlink.h"
#include "text_output.h"
#include "messages.h"

namespace qmx::dump {

int ListAdapters(int outFd, FILE *err) {
    const int handle = NmConnectDriver(PKTLINK_DRIVER_NAME, nullptr, nullptr, nullptr);
    if (handle == 0)
        Message(err, "qmxdump: cannot connect to the capture driver: %s; listing the adapters anyway\n",
                     NmErrorText(NmGetLastError()));
    // pktlink serves one connection and ignores the handle, so the list is
    // asked for with it even after a failed connect.
    TextOutput out(outFd);
    unsigned listed = 0;
    char name[PKTLINK_NAME_SIZE];
    char description[PKTLINK_NAME_SIZE];
    for (int mode = ADAPTER_FIRST; NmGetAdapter(handle, mode, name, description) == 1; mode = ADAPTER_NEXT) {
        // Bounded whatever the library left in the buffers.
        name[sizeof name - 1] = '\0';
        description[sizeof description - 1] = '\0';
        char line[sizeof name + sizeof description + 4];
        std::snprintf(line, sizeof line, "%s - %s", name, description);
        out.AppendLine(0, line);
        ++listed;
    }
    NmGetAdapter(handle, ADAPTER_CLOSE, name, description);
    if (handle != 0) NmDisconnectDriver(handle);
    if (!out.Flush()) {
        Message(err, "qmxdump: cannot write the output: %s\n", std::strerror(out.error()));
        return kExitFile;
    }
    if (listed == 0) {
        Message(err, "qmxdump: no capture adapter was found\n");
        return kExitFile;
    }
    return kExitOk;
}

} // namespace qmx::dump
