// nbns_frames.cpp - builds node status replies as a name server sends them.
#include "nbns_frames.h"

#include <algorithm>
#include <cstring>

namespace pingwerk::testing {
namespace {

void Put16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

} // namespace

NodeName MakeName(const char *text, uint8_t suffix, uint16_t flags)
{
    NodeName name{};
    std::memset(name.name, ' ', sizeof name.name);
    std::memcpy(name.name, text, std::min(std::strlen(text), sizeof name.name));
    name.suffix = suffix;
    name.flags = flags;
    return name;
}

std::vector<uint8_t> NodeStatusReply(uint16_t transactionId, const std::vector<TableName> &names,
                                     const ReplyShape &shape)
{
    std::vector<uint8_t> out;
    Put16(out, transactionId);
    Put16(out, shape.flags);
    Put16(out, 0); // questions
    Put16(out, 1); // answers
    Put16(out, 0);
    Put16(out, 0);
    if (shape.compressedName) {
        Put16(out, 0xC00C);
    } else {
        out.push_back(32);
        const uint8_t star[16] = {'*'};
        for (uint8_t byte : star) {
            out.push_back(static_cast<uint8_t>('A' + (byte >> 4)));
            out.push_back(static_cast<uint8_t>('A' + (byte & 0x0F)));
        }
        out.push_back(0);
    }
    Put16(out, 0x0021);
    Put16(out, 0x0001);
    Put16(out, 0);
    Put16(out, 0); // TTL
    std::vector<uint8_t> data;
    data.push_back(static_cast<uint8_t>(shape.nameCount >= 0 ? shape.nameCount : static_cast<int>(names.size())));
    for (const TableName &name : names) {
        std::string padded = name.name.substr(0, 15);
        padded.resize(15, ' ');
        data.insert(data.end(), padded.begin(), padded.end());
        data.push_back(name.suffix);
        Put16(data, name.flags);
    }
    const uint8_t unitId[6] = {0x00, 0x16, 0x3E, 0x01, 0x02, 0x03};
    data.insert(data.end(), unitId, unitId + 6);
    data.resize(data.size() + 40, 0); // the rest of the statistics
    Put16(out, static_cast<uint16_t>(shape.dataLength >= 0 ? shape.dataLength : static_cast<int>(data.size())));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace pingwerk::testing
