// nbns_frames.h - node status replies built byte by byte for the tests, with
// the means to make them lie about their counts and lengths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "node_status.h"

namespace pingwerk::testing {

// A name of a node's table: the text blank-padded to 15 bytes.
NodeName MakeName(const char *text, uint8_t suffix, uint16_t flags = 0x0400);

struct TableName {
    std::string name; // up to 15 characters, blank-padded in the reply
    uint8_t suffix;
    uint16_t flags;
};

struct ReplyShape {
    int nameCount = -1;   // NUM_NAMES written; -1 for the true count
    int dataLength = -1;  // RDLENGTH written; -1 for the true length
    bool compressedName = false; // the answer's name as a pointer to offset 12
    uint16_t flags = 0x8400;     // response, authoritative answer
};

std::vector<uint8_t> NodeStatusReply(uint16_t transactionId, const std::vector<TableName> &names,
                                     const ReplyShape &shape = {});

} // namespace pingwerk::testing
