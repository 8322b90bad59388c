// netns_fixture.h - test support for the RPC programs: the namespace lab
// of all tests (a private network namespace per test leaves port 111
// free), a private runtime folder and registry, and rpcbind as a peer.
// Free of any test framework so that benchmarks use it too.
#pragma once

#include <string>

#include "netns_lab.h"

namespace kvrpc::testing {

using zephrane::testing::ChildProcess;
using zephrane::testing::LinkNamespaces;
using zephrane::testing::Netns;
using zephrane::testing::NetnsUnavailableReason;
using zephrane::testing::RunAsUser;
using zephrane::testing::RunCommand;
using zephrane::testing::TempDir;

// Points XDG_RUNTIME_DIR and ZEPHRANE_REGISTRY of this process, and so of
// the programs it starts, into `folder`: the runtime folder "run" (made 0700)
// and "registry.db". false when the runtime folder cannot be made.
bool UsePrivateRuntime(const std::string &folder);

// rpcbind in the calling thread's namespace, with a private /run (its socket
// and state files would otherwise be the machine's). Waits until it answers.
bool StartRpcbind(ChildProcess &child);

// Waits until the port mapper on 127.0.0.1 answers a NULL call.
bool WaitForPortMapper(int timeoutMs);

} // namespace kvrpc::testing
