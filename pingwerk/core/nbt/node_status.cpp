// node_status.cpp - encoding of the node status request and a defensive
// reader of its reply; every read of the reply goes through FrameReader.
#include "node_status.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "frame_reader.h"

namespace pingwerk {
namespace {

constexpr uint16_t kTypeNbstat = 0x0021;
constexpr uint16_t kClassInternet = 0x0001;
constexpr uint16_t kFlagResponse = 0x8000;
constexpr uint16_t kOpcodeMask = 0x7800;
constexpr uint16_t kRcodeMask = 0x000F;
constexpr size_t kHeaderSize = 12;
constexpr size_t kNodeNameSize = 18;
constexpr int kMaxLabels = 64;

void PutU16(uint8_t *at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// The offset after an encoded name (labels, or a compression pointer), or -1.
int64_t SkipName(const qmx::FrameReader &reader, int64_t offset)
{
    for (int labels = 0; labels < kMaxLabels; ++labels) {
        auto length = reader.u8(offset);
        if (!length)
            return -1;
        if (*length == 0)
            return offset + 1;
        if ((*length & 0xC0) == 0xC0)
            return reader.has(offset, 2) ? offset + 2 : -1;
        if (*length & 0xC0)
            return -1;
        offset += 1 + *length;
    }
    return -1;
}

} // namespace

size_t EncodeNodeStatusRequest(uint16_t transactionId, std::span<uint8_t> out)
{
    if (out.size() < kNodeStatusRequestSize)
        return 0;
    uint8_t *p = out.data();
    std::memset(p, 0, kNodeStatusRequestSize);
    PutU16(p, transactionId);
    PutU16(p + 4, 1); // one question, no recursion wanted
    // The "*" name: an asterisk and fifteen NUL bytes, each byte as two
    // letters 'A' + nibble.
    uint8_t name[16] = {'*'};
    p[12] = 32;
    for (size_t i = 0; i < 16; ++i) {
        p[13 + 2 * i] = static_cast<uint8_t>('A' + (name[i] >> 4));
        p[14 + 2 * i] = static_cast<uint8_t>('A' + (name[i] & 0x0F));
    }
    p[45] = 0;
    PutU16(p + 46, kTypeNbstat);
    PutU16(p + 48, kClassInternet);
    return kNodeStatusRequestSize;
}

int ParseNodeStatusReply(std::span<const uint8_t> datagram, uint16_t transactionId, NodeStatus &out)
{
    out = NodeStatus{};
    NodeStatus status;
    const qmx::FrameReader reader(datagram.data(), static_cast<int32_t>(std::min<size_t>(datagram.size(), INT32_MAX)));
    auto id = reader.u16be(0);
    auto flags = reader.u16be(2);
    auto questions = reader.u16be(4);
    auto answers = reader.u16be(6);
    if (!id || !flags || !questions || !answers || !reader.has(0, kHeaderSize))
        return -1;
    if (*id != transactionId || !(*flags & kFlagResponse) || (*flags & kOpcodeMask) || (*flags & kRcodeMask))
        return -1;
    if (*answers == 0)
        return -1;
    int64_t offset = kHeaderSize;
    // A node may echo the question; skip it.
    for (uint16_t q = 0; q < *questions && q < 4; ++q) {
        offset = SkipName(reader, offset);
        if (offset < 0 || !reader.has(offset, 4))
            return -1;
        offset += 4;
    }
    offset = SkipName(reader, offset);
    if (offset < 0)
        return -1;
    auto type = reader.u16be(offset);
    auto rrClass = reader.u16be(offset + 2);
    auto dataLength = reader.u16be(offset + 8);
    if (!type || !rrClass || !dataLength || *type != kTypeNbstat || *rrClass != kClassInternet)
        return -1;
    const int64_t data = offset + 10;
    // The data reach no further than the datagram, whatever the length says.
    const int64_t dataEnd = data + std::min<int64_t>(*dataLength, reader.remaining(data));
    auto count = reader.u8(data);
    if (!count || data >= dataEnd)
        return -1;
    const int64_t fitting = (dataEnd - data - 1) / static_cast<int64_t>(kNodeNameSize);
    const size_t names = static_cast<size_t>(std::min<int64_t>({*count, fitting, int64_t{kMaxTableNames}}));
    for (size_t i = 0; i < names; ++i) {
        const int64_t at = data + 1 + static_cast<int64_t>(i * kNodeNameSize);
        auto bytes = reader.bytes(at, 16);
        auto nameFlags = reader.u16be(at + 16);
        if (bytes.size() != 16 || !nameFlags)
            return -1;
        NodeName entry{};
        std::memcpy(entry.name, bytes.data(), sizeof entry.name);
        entry.suffix = bytes[15];
        entry.flags = *nameFlags;
        status.names.push_back(entry);
    }
    // The statistics begin with the unit id, when the count told the truth.
    const int64_t statistics = data + 1 + static_cast<int64_t>(*count) * kNodeNameSize;
    if (statistics + 6 <= dataEnd) {
        auto unit = reader.bytes(statistics, 6);
        if (unit.size() == 6)
            std::memcpy(status.unitId, unit.data(), 6);
    }
    out = std::move(status);
    return 0;
}

} // namespace pingwerk
