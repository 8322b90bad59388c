// card_lists.h - the Card lists of the two adapter pages: their items, in
// the sorted order of the list, and which item a refill selects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adapter_table.h"

namespace pingwerk {

// Card Info: each row's description.
std::vector<std::string> CardInfoItems(const AdapterTable &table);
// Change IP address: "%s %s", the description and "" (not DHCP-managed),
// "*" (managed) or "**" (managed and holding a lease).
std::vector<std::string> ChangeIpItems(const AdapterTable &table);

// What the Card Info page says of adapters beyond the list's kMaxAdapters
// rows: "1 more adapter is not listed (the list holds 10)", "3 more adapters
// are not listed (...)"; empty when there are none.
std::string MoreAdaptersText(size_t notListed);

struct ListSelection {
    int item = -1;               // the selected item, -1 for none
    bool postSelection = false;  // a selection change follows, as if the user chose it
};

// After a refill: the first item that begins with the previous text (case
// ignored; on the Change page the text loses its trailing asterisks first);
// when there was no previous text or no item begins with it, the first item,
// with a selection change posted.
ListSelection Reselect(const std::vector<std::string> &items, std::string previousText, bool dropAsterisks);

} // namespace pingwerk
