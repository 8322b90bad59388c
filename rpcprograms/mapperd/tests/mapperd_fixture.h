// mapperd_fixture.h - runs the real mapperd in a network namespace of its own
// per test, with a private runtime folder and registry, and talks to it with
// kvrpc clients and raw datagrams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kvrpc.h"
#include "netns_fixture.h"
#include "raw_messages.h"

namespace mapperd::testing {

using kvrpc::testing::ChildProcess;

class MapperdTest : public ::testing::Test {
  public:
    // A port mapper client on 127.0.0.1 (or `host`), "udp" or "tcp".
    static kvrpc::CLIENT *PortMapperClient(const std::string &proto, const char *host = "127.0.0.1");
    // SET, UNSET or GETPORT; the result word, or UINT32_MAX when the call failed.
    static uint32_t Call(kvrpc::CLIENT *client, kvrpc::u_int proc, kvrpc::pmap mapping);
    static uint32_t Call(const std::string &proto, kvrpc::u_int proc, kvrpc::pmap mapping);
    // DUMP as "prog/vers/prot/port" rows.
    static std::vector<std::string> Dump(const std::string &proto);

  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a 32-bit value of mapperd's settings; false on failure.
    bool WriteSetting(const char *name, uint32_t value);
    // mapperd's resident memory in KiB and its open descriptors (-1 when unknown).
    long MapperdResidentKb() const;
    int MapperdOpenFds() const;

    // Writes "ShutDown" (when given), starts mapperd and waits until it serves.
    bool StartMapperd(std::optional<uint32_t> shutDownSeconds = std::nullopt);
    // Starts mapperd without waiting (for start-up failures); `shellSetup`
    // runs first in a shell that then becomes mapperd (limits, signals).
    bool LaunchMapperd(const std::string &shellSetup = "");
    // Starts mapperd for memory figures: AddressSanitizer keeps freed memory
    // aside (its quarantine), which would count as mapperd's own growth.
    bool StartMapperdForMemoryFigures();
    // Ends mapperd with SIGTERM; its exit code (1 when all went well: no
    // sanitizer report, which would give another code).
    int StopMapperd();

    // A second namespace joined to mapperd's by a veth pair: mapperd's end
    // is kMapperdAddress, the peer's kPeerAddress. Null on failure.
    std::unique_ptr<kvrpc::testing::Netns> AddPeerNamespace();
    static constexpr const char *kMapperdAddress = "10.77.0.1";
    static constexpr const char *kPeerAddress = "10.77.0.2";

    std::string StartedPath() const;
    bool StartedFileExists() const;

    std::unique_ptr<kvrpc::testing::Netns> netns_;
    std::unique_ptr<kvrpc::testing::TempDir> temp_;
    ChildProcess mapperd_;
};

using kvrpc::testing::ExchangeDatagram;
using kvrpc::testing::Words;

} // namespace mapperd::testing
