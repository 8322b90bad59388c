// port_mapper_memory.h - the port mapper service without sockets, for the
// RPC fuzz targets: request messages go through the runtime's request path
// (header checks, the runtime's own error replies, the dispatch table) into
// mapperd's dispatch routine, and each reply is encoded into memory as the
// UDP transport encodes it, then checked as a client would read it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pmap_service.h"
#include "svc_internal.h"

namespace zephrane::fuzz {

// A transport whose replies stay in memory; the caller is 127.0.0.1, so
// SET and UNSET are obeyed.
class MemoryTransport final : public kvrpc::detail::Transport {
public:
    MemoryTransport();
    short PollEvents() const override { return 0; }
    bool OnReady(short) override { return false; }
    bool SendReply(const kvrpc::detail::ReplyBody &body) override;

    std::vector<std::vector<uint8_t>> replies;
};

// A port mapper with its own two entries, as mapperd starts, serving
// requests over a MemoryTransport. One at a time: the dispatch routine
// works on the service installed last.
class PortMapperInMemory {
public:
    PortMapperInMemory();
    ~PortMapperInMemory();
    PortMapperInMemory(const PortMapperInMemory &) = delete;
    PortMapperInMemory &operator=(const PortMapperInMemory &) = delete;

    // Serves one request message. Checks that it got at most one reply,
    // and that the reply carries the request's xid and decodes as a reply.
    void Serve(std::span<const uint8_t> message);

private:
    mapperd::PortMapperService service_;
    MemoryTransport transport_;
};

} // namespace zephrane::fuzz
