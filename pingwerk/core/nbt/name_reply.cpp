// name_reply.cpp - writing and listing the name client's reply area.
#include "name_reply.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "address.h"
#include "name_type.h"

namespace pingwerk {
namespace {

void PutU16le(uint8_t *at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32le(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t GetU16le(const uint8_t *at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t GetU32le(const uint8_t *at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The address between its network-order program value and the host-order
// number of the area: the bytes reversed.
uint32_t ReverseBytes(uint32_t value)
{
    return __builtin_bswap32(value);
}

// The entries the list reads: none for a count of 0 or above 100, and no
// more than the area holds.
size_t ListedEntries(std::span<const uint8_t> reply, size_t entrySize)
{
    if (reply.size() < kNameEntriesOffset)
        return 0;
    const uint16_t count = GetU16le(reply.data() + kNameCountOffset);
    if (count == 0 || count > kMaxListedCount)
        return 0;
    return std::min<size_t>(count, (std::min(reply.size(), kNameReplySize) - kNameEntriesOffset) / entrySize);
}

std::string TrimTrailingBlanks(const uint8_t *bytes, size_t size)
{
    std::string text(reinterpret_cast<const char *>(bytes), size);
    // A name is NUL-terminated when shorter than its field.
    text.resize(std::strlen(text.c_str()));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string Format(const char *format, auto... values)
{
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

} // namespace

void WriteNameTable(const std::vector<NodeName> &names, std::span<uint8_t, kNameReplySize> reply)
{
    std::memset(reply.data(), 0, reply.size());
    const size_t count = std::min(names.size(), kMaxTableNames);
    PutU16le(reply.data() + kNameCountOffset, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        uint8_t *at = reply.data() + kNameEntriesOffset + i * kTableEntrySize;
        std::memcpy(at, names[i].name, 15);
        at[15] = names[i].suffix;
        PutU16le(at + 16, names[i].flags);
    }
}

void WriteNameCache(const std::vector<CachedName> &names, std::span<uint8_t, kNameReplySize> reply)
{
    std::memset(reply.data(), 0, reply.size());
    const size_t count = std::min(names.size(), kMaxCacheNames);
    PutU16le(reply.data() + kNameCountOffset, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        uint8_t *at = reply.data() + kNameEntriesOffset + i * kCacheEntrySize;
        std::memcpy(at, names[i].name, 16);
        PutU16le(at + 16, names[i].flags);
        PutU32le(at + 19, ReverseBytes(names[i].address));
        PutU32le(at + 23, names[i].number);
    }
}

std::vector<std::string> ListNameTable(std::span<const uint8_t> reply)
{
    std::vector<std::string> rows;
    NameTypeNamer namer;
    const size_t entries = ListedEntries(reply, kTableEntrySize);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t *at = reply.data() + kNameEntriesOffset + i * kTableEntrySize;
        const uint16_t flags = GetU16le(at + 16);
        const std::string name = TrimTrailingBlanks(at, 15);
        const std::string type = namer.Text(flags, at[15]);
        rows.push_back(Format("\t%04X\t%s\t%s", flags, name.c_str(), type.c_str()));
    }
    SortRows(rows);
    return rows;
}

std::vector<std::string> ListNameCache(std::span<const uint8_t> reply)
{
    std::vector<std::string> rows;
    const size_t entries = ListedEntries(reply, kCacheEntrySize);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t *at = reply.data() + kNameEntriesOffset + i * kCacheEntrySize;
        const uint16_t flags = GetU16le(at + 16);
        const std::string name = TrimTrailingBlanks(at, 16);
        const AddressText address = FormatAddress(ReverseBytes(GetU32le(at + 19)));
        const int number = static_cast<int>(GetU32le(at + 23));
        rows.push_back(Format("\t%04X\t%s\t%s\t%d", flags, name.c_str(), address.text, number));
    }
    SortRows(rows);
    return rows;
}

void SortRows(std::vector<std::string> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const std::string &a, const std::string &b) {
        const int folded = strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
}

} // namespace pingwerk
