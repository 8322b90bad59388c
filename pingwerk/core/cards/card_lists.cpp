// card_lists.cpp - card list items and their reselection.
#include "card_lists.h"

#include <cstdio>
#include <strings.h>

#include "name_reply.h"

namespace pingwerk {
namespace {

const char *DhcpMarker(uint32_t flags)
{
    if (!(flags & kDhcpManaged))
        return "";
    return (flags & kDhcpLeased) ? "**" : "*";
}

} // namespace

std::vector<std::string> CardInfoItems(const AdapterTable &table)
{
    std::vector<std::string> items;
    for (size_t i = 0; i < table.count; ++i)
        items.emplace_back(table.rows[i].description);
    SortRows(items);
    return items;
}

std::vector<std::string> ChangeIpItems(const AdapterTable &table)
{
    std::vector<std::string> items;
    for (size_t i = 0; i < table.count; ++i) {
        char item[kDescriptionLimit + 8];
        std::snprintf(item, sizeof item, "%s %s", table.rows[i].description, DhcpMarker(table.rows[i].dhcpFlags));
        items.emplace_back(item);
    }
    SortRows(items);
    return items;
}

std::string MoreAdaptersText(size_t notListed)
{
    if (notListed == 0)
        return "";
    char text[96];
    std::snprintf(text, sizeof text, "%zu more %s not listed (the list holds %zu)", notListed,
                  notListed == 1 ? "adapter is" : "adapters are", kMaxAdapters);
    return text;
}

ListSelection Reselect(const std::vector<std::string> &items, std::string previousText, bool dropAsterisks)
{
    if (items.empty())
        return {};
    if (dropAsterisks)
        while (!previousText.empty() && previousText.back() == '*')
            previousText.pop_back();
    if (!previousText.empty()) {
        for (size_t i = 0; i < items.size(); ++i)
            if (strncasecmp(items[i].c_str(), previousText.c_str(), previousText.size()) == 0)
                return {static_cast<int>(i), false};
    }
    return {0, true};
}

} // namespace pingwerk
