// live_capture.h - qmxdump --live: capture from an adapter through pktlink,
// printing each frame's rows as it arrives or writing a capture file, until
// a count of frames, a time, or Ctrl-C/SIGTERM.
#pragma once

#include <cstdio>

#include "dump_options.h"
#include "packet_filter.h"

namespace qmx::dump {

// Loads the decoders (when printing), connects to the capture driver, binds
// options.liveAdapter and takes its frames on pktlink's reader thread until
// options.count frames, options.seconds seconds, SIGINT or SIGTERM; then
// unbinds and disconnects. Rows go to outFd, messages to err. kExitOk after
// a clean end; kExitFile when the connect or the bind fails (with the
// reason), the output cannot be written, or the capture service ends.
// Frames that filter does not match are not taken (nor counted).
int RunLive(const DumpOptions &options, const PacketFilter &filter, int outFd, FILE *err);

} // namespace qmx::dump
