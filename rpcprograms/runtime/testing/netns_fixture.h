// netns_fixture.h - test support for the RPC programs: the namespace lab
// of all tests (a private network namespace per test leaves port 111
// free), a private runtime folder and registry, and rpcbind as a peer.
// Free of any test framework so that benchmarks use it too.
#pragma once

#include <memory>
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

// A test's private lab: a new network namespace (named after tag) made in
// `netns` and entered by the calling thread, and a temporary folder made in
// `temp` and used as this process's private runtime (UsePrivateRuntime).
// What failed, or "" when the lab is ready.
std::string EnterPrivateLab(const std::string &tag, std::unique_ptr<Netns> &netns, std::unique_ptr<TempDir> &temp);

// Leaves and removes the lab's namespace, then its folder.
void LeavePrivateLab(std::unique_ptr<Netns> &netns, std::unique_ptr<TempDir> &temp);

// rpcbind in the calling thread's namespace, with a private /run (its socket
// and state files would otherwise be the machine's). Waits until it answers.
bool StartRpcbind(ChildProcess &child);

// Waits until the port mapper on 127.0.0.1 answers a NULL call.
bool WaitForPortMapper(int timeoutMs);

} // namespace kvrpc::testing
