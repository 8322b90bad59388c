// service_loop.h - the life of a capture service: take the service lock,
// listen on the socket, report ready, serve the first client that is allowed
// in (the user who started the service, or root) until it disconnects, then
// free everything and end. Connections from other users, and any second
// connection while a client is served, are refused.
#pragma once

#include "service_settings.h"

namespace sniffer {

// How long a started service waits for its first client before it ends.
inline constexpr int kFirstClientWaitMs = 30000;

// Runs the service; the process's exit code.
int RunService(const ServiceSettings &settings);

} // namespace sniffer
