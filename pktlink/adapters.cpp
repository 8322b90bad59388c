// adapters.cpp - NmGetAdapter: the adapter list of the platform of the last
// connect attempt, taken when an enumeration starts.
#include <cstdio>

#include "driver_state.h"

using namespace pktlink;

namespace {

void CopyOut(char *out, const std::string &text) {
    if (out != nullptr) std::snprintf(out, PKTLINK_NAME_SIZE, "%s", text.c_str());
}

} // namespace

extern "C" int NmGetAdapter(int /*handle*/, int mode, char *name, char *description) {
    try {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> hold(lib.lock);
        if (lib.platform == 0) return 0;
        AdapterEnumeration &e = lib.enumeration;
        switch (mode) {
        case ADAPTER_CLOSE:
            e.adapters.reset();
            return 1;
        case ADAPTER_FIRST:
            e.adapters = sniffer::ListAdapters();
            e.next = 0;
            break;
        case ADAPTER_NEXT:
            break;
        default:
            return 0;
        }
        if (!e.adapters) return 0;
        if (e.next >= e.adapters->size()) {
            e.adapters.reset();
            return 0;
        }
        const sniffer::AdapterInfo &adapter = (*e.adapters)[e.next++];
        CopyOut(name, adapter.name);
        CopyOut(description, adapter.description);
        return 1;
    } catch (...) {
        return 0;
    }
}
