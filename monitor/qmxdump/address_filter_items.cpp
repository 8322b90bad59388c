// address_filter_items.cpp - the address filter of a live capture.
#include "address_filter_items.h"

#include "dump_run.h"
#include "pktlink.h"
#include "messages.h"

namespace qmx::dump {

int SendAddressFilter(int handle, const DumpOptions &options, FILE *err) {
    auto send = [&](int kind, const void *value, const char *what) {
        if (NmSetFilter(handle, kind, value) == 1) return true;
        Message(err, "qmxdump: the capture driver refused the %s of the address filter: %s\n", what,
                     NmErrorText(NmGetLastError()));
        return false;
    };
    static constexpr int kMacKinds[] = {FILTER_MAC_A, FILTER_MAC_B};
    static constexpr int kIpKinds[] = {FILTER_IP_A, FILTER_IP_B};
    for (size_t i = 0; i < options.filterMacs.size() && i < 2; ++i)
        if (!send(kMacKinds[i], options.filterMacs[i].data(), "hardware address")) return kExitFile;
    for (size_t i = 0; i < options.filterIps.size() && i < 2; ++i)
        if (!send(kIpKinds[i], options.filterIps[i].data(), "IP address")) return kExitFile;
    return kExitOk;
}

} // namespace qmx::dump
