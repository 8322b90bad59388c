// dns_name.h - domain names in DNS messages: labels and compression
// pointers, each pointer checked against the message's bounds and against
// loops before it is followed.
#pragma once

#include <cstdint>

#include "frame_reader.h"
#include "text_payload.h"

namespace qmx::dns {

// A DNS message inside a frame: its first byte (where compression offsets
// count from) and the end of its bytes in the frame.
struct Message {
    const FrameReader &reader;
    int32_t start;
    int32_t end;
    bool has(int64_t at, int64_t n) const { return at >= start && n >= 0 && at + n <= end; }
};

enum class NameStatus { Ok, PastEnd, PointerPastEnd, PointerLoop, TooLong, BadLabel };

struct NameResult {
    NameStatus status;
    int32_t next; // the first byte after the name as it stands at its position
};

// Reads the name at at into text ("<Root>" for the root, labels joined
// with '.', unprintable bytes as \DDD). Every pointer must point inside the
// message and before every byte of the name read so far, so each one moves
// strictly backwards and a walk cannot loop; a name longer than 255 bytes
// is refused.
NameResult ReadName(const Message &m, int32_t at, TextBuilder &text);

// Why a name could not be read, for the detail lines.
const char *NameStatusText(NameStatus status);

} // namespace qmx::dns
