// rpc_message.h - what the RPC message layer leaves for the program layers
// above it: the direction of the last message offered and, once its RPC
// summary succeeded, the program, version and procedure of the call it is
// or answers.
#pragma once

#include <cstdint>

namespace qmx::rpc {

inline constexpr int32_t kDirectionCall = 0;
inline constexpr int32_t kDirectionReply = 1;

struct CurrentRpcMessage {
    int32_t direction;  // the message-type word of the last message offered
    bool known;         // the last RPC summary succeeded; the fields below hold
    uint32_t program;
    uint32_t version;
    int32_t procedure;
    // Over TCP: the record mark before the message and the frame offset at
    // which the record ends (possibly past the frame: it continues in a
    // later segment); or, for the tail of a record begun in an earlier
    // segment, the bytes of it this layer holds (no message then).
    bool overTcp = false;
    uint32_t recordMark = 0;
    int64_t recordEnd = 0;
    uint32_t continued = 0;
};

// Written by every RPC summary call, read by the RPC details and by the
// program layers' summary and details that the host calls right after it.
const CurrentRpcMessage &CurrentMessage();

inline const char *DirectionText(int32_t direction) { return direction == kDirectionCall ? "CALL" : "REPLY"; }

} // namespace qmx::rpc
