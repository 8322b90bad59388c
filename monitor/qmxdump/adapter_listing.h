// adapter_listing.h - qmxdump --list-adapters: the capture adapters that
// pktlink knows, one "name - description" line each.
#pragma once

#include <cstdio>

namespace qmx::dump {

// Connects to the capture driver (the list needs the platform of a connect
// attempt; after a failed one it still lists, and says why the connect
// failed on err), prints one "%s - %s" line per adapter on outFd and
// disconnects. kExitOk, or kExitFile when nothing could be listed.
int ListAdapters(int outFd, FILE *err);

} // namespace qmx::dump
