// nbns_reply_fuzz.cpp - fuzz target: a datagram from UDP port 137 read as a
// node status reply, as pingwerk's name client reads one; the same bytes as
// the name client's 512-byte reply area, listed as a name table and as the
// name cache; and as the text of the name cache file.
//
// Checked beyond surviving: a reply never yields more names than the reply
// area holds, and its names list as one row each; rows fit the page's
// 256-byte lines; a cache text that was read writes back to a text that
// reads to the same cache.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "name_cache.h"
#include "name_reply.h"
#include "node_status.h"

namespace {

using zephrane::fuzz::Require;

void CheckRows(const std::vector<std::string> &rows, size_t most)
{
    Require(rows.size() <= most, "more rows than the reply area holds");
    for (const std::string &row : rows)
        Require(row.size() < 256, "a row longer than the page's line");
}

void ReadReply(std::span<const uint8_t> datagram)
{
    const uint16_t id = datagram.size() >= 2 ? static_cast<uint16_t>(datagram[0] << 8 | datagram[1]) : 0;
    pingwerk::NodeStatus status;
    if (pingwerk::ParseNodeStatusReply(datagram, id, status) != 0) {
        Require(status.names.empty(), "a refused reply left names behind");
        return;
    }
    Require(status.names.size() <= pingwerk::kMaxTableNames, "more names than the reply area holds");
    uint8_t area[pingwerk::kNameReplySize];
    pingwerk::WriteNameTable(status.names, area);
    const auto rows = pingwerk::ListNameTable(area);
    Require(rows.size() == status.names.size(), "a name of the reply was not listed");
    CheckRows(rows, pingwerk::kMaxTableNames);
}

void ReadArea(std::span<const uint8_t> bytes)
{
    const auto area = bytes.first(std::min(bytes.size(), pingwerk::kNameReplySize));
    CheckRows(pingwerk::ListNameTable(area), pingwerk::kMaxTableNames);
    CheckRows(pingwerk::ListNameCache(area), pingwerk::kMaxCacheNames);
}

void ReadCacheText(std::span<const uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    pingwerk::NameCache cache;
    cache.Load(text, 0);
    Require(cache.entries().size() <= pingwerk::kMaxCacheNames, "the cache holds more than it shows");
    const std::string saved = cache.Save();
    pingwerk::NameCache again;
    again.Load(saved, 0);
    Require(again.Save() == saved, "the cache text does not read back to the same cache");
    uint8_t area[pingwerk::kNameReplySize];
    pingwerk::WriteNameCache(cache.Snapshot(0), area);
    CheckRows(pingwerk::ListNameCache(area), pingwerk::kMaxCacheNames);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
    ReadReply(input);
    ReadArea(input);
    ReadCacheText(input);
    return 0;
}
