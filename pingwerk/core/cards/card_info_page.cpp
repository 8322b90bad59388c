// card_info_page.cpp - the Card Info page's list and fields.
#include "card_info_page.h"

namespace pingwerk {

ListSelection CardInfoPage::Initialise()
{
    const std::string previous =
        selected_ >= 0 && static_cast<size_t>(selected_) < cards_.size() ? cards_[static_cast<size_t>(selected_)] : "";
    cards_ = CardInfoItems(table_);
    const ListSelection selection = Reselect(cards_, previous, false);
    selected_ = selection.item;
    return selection;
}

void CardInfoPage::OnCardSelected(int item)
{
    selected_ = item;
    fields_ = CardInfoFields{};
    if (item < 0 || static_cast<size_t>(item) >= cards_.size())
        return;
    const std::string text = cards_[static_cast<size_t>(item)];
    QueryAdapters(table_, services_.source);
    QueryDhcp(table_, services_.source);
    std::vector<BindingEntry> bindings;
    services_.scanBindings(services_.context, bindings);
    if (const AdapterEntry *card = table_.FindByItemText(text))
        fields_ = CardInfoOf(*card, bindings);
}

} // namespace pingwerk
