// name_cache.cpp - learning, ageing and the text form of the remote name
// cache. A line: 32 hex digits of the name, 4 of the flags, 8 of the
// address bytes in order, and the expiry time in decimal seconds.
#include "name_cache.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace pingwerk {
namespace {

bool ParseHexBytes(std::string_view text, uint8_t *out, size_t count)
{
    if (text.size() != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, value, 16);
        if (error != std::errc() || end != text.data() + 2 * i + 2)
            return false;
        out[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Splits at single blanks; false unless exactly `count` fields.
bool SplitFields(std::string_view line, std::string_view *fields, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const size_t blank = line.find(' ');
        if ((blank == std::string_view::npos) != (i + 1 == count))
            return false;
        fields[i] = line.substr(0, blank);
        line = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    }
    return true;
}

bool ParseLine(std::string_view line, NameCacheEntry &entry)
{
    std::string_view fields[4];
    if (!SplitFields(line, fields, 4))
        return false;
    uint8_t flags[2], address[4];
    if (!ParseHexBytes(fields[0], reinterpret_cast<uint8_t *>(entry.name), 16) ||
        !ParseHexBytes(fields[1], flags, 2) || !ParseHexBytes(fields[2], address, 4))
        return false;
    auto [end, error] = std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), entry.expires);
    if (error != std::errc() || end != fields[3].data() + fields[3].size())
        return false;
    entry.flags = static_cast<uint16_t>(flags[0] << 8 | flags[1]);
    std::memcpy(&entry.address, address, 4);
    return true;
}

} // namespace

void NameCache::Load(std::string_view text, int64_t now)
{
    entries_.clear();
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        NameCacheEntry entry{};
        if (ParseLine(line, entry) && entry.expires > now && entries_.size() < kMaxCacheNames)
            entries_.push_back(entry);
    }
}

std::string NameCache::Save() const
{
    std::string text;
    for (const NameCacheEntry &entry : entries_) {
        char line[96];
        int n = 0;
        for (uint8_t byte : entry.name)
            n += std::snprintf(line + n, sizeof line - n, "%02X", byte);
        uint8_t address[4];
        std::memcpy(address, &entry.address, 4);
        std::snprintf(line + n, sizeof line - n, " %04X %02X%02X%02X%02X %lld\n", entry.flags, address[0],
                      address[1], address[2], address[3], static_cast<long long>(entry.expires));
        text += line;
    }
    return text;
}

void NameCache::Learn(const std::vector<NodeName> &names, uint32_t address, int64_t now)
{
    std::erase_if(entries_, [now](const NameCacheEntry &e) { return e.expires <= now; });
    for (const NodeName &name : names) {
        NameCacheEntry entry{};
        std::memcpy(entry.name, name.name, 15);
        entry.name[15] = static_cast<char>(name.suffix);
        entry.flags = name.flags;
        entry.address = address;
        entry.expires = now + kNameCacheLifetime;
        std::erase_if(entries_, [&entry](const NameCacheEntry &e) {
            return e.address == entry.address && std::memcmp(e.name, entry.name, 16) == 0;
        });
        entries_.insert(entries_.begin(), entry);
    }
    // Newest first, so the ones that expire first stand at the end.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const NameCacheEntry &a, const NameCacheEntry &b) { return a.expires > b.expires; });
    if (entries_.size() > kMaxCacheNames)
        entries_.resize(kMaxCacheNames);
}

std::vector<CachedName> NameCache::Snapshot(int64_t now) const
{
    std::vector<CachedName> names;
    for (const NameCacheEntry &entry : entries_) {
        if (entry.expires <= now)
            continue;
        CachedName name{};
        std::memcpy(name.name, entry.name, 16);
        name.flags = entry.flags;
        name.address = entry.address;
        name.number = static_cast<uint32_t>(std::min<int64_t>(entry.expires - now, INT32_MAX));
        names.push_back(name);
    }
    return names;
}

} // namespace pingwerk
