// card_info_page.h - the "Card Info" page without its widgets: the card
// list and the fields of the chosen card, read afresh on each choice.
#pragma once

#include <string>
#include <vector>

#include "adapter_table.h"
#include "card_info.h"
#include "card_lists.h"
#include "card_services.h"

namespace pingwerk {

class CardInfoPage {
public:
    CardInfoPage(AdapterTable &table, const CardServices &services) : table_(table), services_(services) {}

    // Fills the card list; a selection change is posted when it selects the first item.
    ListSelection Initialise();
    // A card chosen: the table is refreshed from the stack and the DHCP
    // client, the bindings rescanned, and the card's fields shown.
    void OnCardSelected(int item);

    const std::vector<std::string> &cards() const { return cards_; }
    int selectedCard() const { return selected_; }
    const CardInfoFields &fields() const { return fields_; }
    // Adapters the list cannot hold, as of the last refresh (MoreAdaptersText).
    std::string moreAdapters() const { return MoreAdaptersText(table_.notListed); }

private:
    AdapterTable &table_;
    CardServices services_;
    std::vector<std::string> cards_;
    int selected_ = -1;
    CardInfoFields fields_;
};

} // namespace pingwerk
