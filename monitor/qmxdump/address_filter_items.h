// address_filter_items.h - qmxdump --live --mac/--ip: the address items sent
// to the capture driver before the bind, as the Filter Settings dialog
// sends them.
#pragma once

#include <cstdio>

#include "dump_options.h"

namespace qmx::dump {

// Sends every item of the options (MAC A, MAC B, IP A, IP B). kExitOk, or
// kExitFile after a message when the driver refuses one.
int SendAddressFilter(int handle, const DumpOptions &options, FILE *err);

} // namespace qmx::dump
