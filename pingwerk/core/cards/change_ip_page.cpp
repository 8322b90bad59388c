// change_ip_page.cpp - the Change command: back to DHCP, or a static address
// after a check that nobody answers at it.
#include "change_ip_page.h"

#include <cerrno>
#include <cstdio>

#include "address_in_use.h"
#include "host_address.h"
#include "pingwerk/address.h"
#include "pingwerk/icmp_status.h"

namespace pingwerk {
namespace {

constexpr const char *kChangeSucceeded = "IP change succesful";
constexpr const char *kChangeFailed = "IP change failed";
constexpr const char *kChangeNotPermitted = "IP change failed: not permitted (needs CAP_NET_ADMIN)";
constexpr const char *kInvalidAddress = "Invalid IP number";
constexpr const char *kPartOutOfRange = "Invalid IP number: each part must be 0 to 255";
// The mask given with address 0 when a card without a lease leaves its
// static address for DHCP.
constexpr uint32_t kClearAddressMask = 0xFF000000u;

} // namespace

const AdapterEntry *ChangeIpPage::ChosenCard() const
{
    if (!cardChosen_ || selected_ < 0 || static_cast<size_t>(selected_) >= cards_.size())
        return nullptr;
    return table_.FindByItemText(cards_[static_cast<size_t>(selected_)]);
}

ListSelection ChangeIpPage::Initialise()
{
    cardChosen_ = false;
    pingFirst_ = true;
    return RefillCards();
}

ListSelection ChangeIpPage::RefillCards()
{
    const std::string previous = selected_ >= 0 && static_cast<size_t>(selected_) < cards_.size()
                                     ? cards_[static_cast<size_t>(selected_)]
                                     : std::string();
    cards_ = ChangeIpItems(table_);
    const ListSelection selection = Reselect(cards_, previous, true);
    selected_ = selection.item;
    bindings_.clear();
    services_.scanBindings(services_.context, bindings_);
    return selection;
}

void ChangeIpPage::OnCardSelected(int item)
{
    selected_ = item;
    cardChosen_ = item >= 0;
    ShowCard("");
}

void ChangeIpPage::ShowCard(const std::string &status)
{
    const AdapterEntry *card = ChosenCard();
    address_ = card ? FormatAddress(card->address).text : "";
    netmask_ = card ? FormatAddress(card->netmask).text : "";
    status_ = status;
    newAddress_.clear();
    newNetmask_.clear();
    dhcpChecked_ = false;
    dhcpEnabled_ = card && (card->dhcpFlags & kDhcpManaged);
}

void ChangeIpPage::SetStatus(const std::string &status)
{
    status_ = status;
    if (services_.statusShown)
        services_.statusShown(services_.context, status_.c_str());
}

void ChangeIpPage::OnChange()
{
    const AdapterEntry *card = ChosenCard();
    if (!card) {
        status_ = "No card selected";
        return;
    }
    // The card's row may move while the table is refreshed; work on a copy.
    const AdapterEntry chosen = *card;
    if (dhcpChecked_) {
        if (!(chosen.dhcpFlags & kDhcpManaged)) {
            status_ = "Card is not managed by a DHCP server";
            return;
        }
        ReturnToDhcp(chosen);
        return;
    }
    // A text that names no address (a host name that does not resolve, or
    // 0.0.0.0) is refused like an empty one: it would take the card's
    // address away instead of setting one. A part above 255 would set
    // another address than the one typed (999.93.0.9 as 231.93.0.9).
    const std::string newText = newAddress_.substr(0, kNewAddressLimit);
    if (!DottedOctetsInRange(newText)) {
        status_ = kPartOutOfRange;
        return;
    }
    const uint32_t address = newText.empty() ? 0 : ParseAddress(newText);
    if (address == 0) {
        status_ = kInvalidAddress;
        return;
    }
    // The mask must be one the stack takes: leading ones.
    const uint32_t mask = newNetmask_.empty() || !DottedOctetsInRange(newNetmask_) ? 0 : ParseAddress(newNetmask_);
    if (mask == 0 || PrefixOfMask(mask) < 0) {
        status_ = "Invalid net mask";
        return;
    }
    if (!IsUnicastHostAddress(address, mask)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: %s is not a unicast host address", kInvalidAddress,
                      FormatAddress(address).text);
        status_ = text;
        return;
    }
    SetStaticAddress(chosen, newText, address, mask);
}

void ChangeIpPage::ReturnToDhcp(const AdapterEntry &card)
{
    if (card.dhcpFlags & kDhcpLeased)
        services_.release(services_.context, card);
    else if (card.address != 0)
        services_.setAddress(services_.context, card, 0, kClearAddressMask);
    if (services_.renew(services_.context, card) != 0) {
        ShowCard(kChangeFailed);
        return;
    }
    QueryAdapters(table_, services_.source);
    QueryDhcp(table_, services_.source);
    RefillCards();
    ShowCard(kChangeSucceeded);
}

void ChangeIpPage::SetStaticAddress(const AdapterEntry &card, const std::string &newText, uint32_t address,
                                    uint32_t mask)
{
    const std::string maskText = newNetmask_;
    if (address != card.address && pingFirst_) {
        SetStatus("Pinging ...");
        std::vector<uint32_t> ownAddresses;
        for (size_t i = 0; i < table_.count; ++i)
            ownAddresses.push_back(table_.rows[i].address);
        uint32_t lastError = 0;
        if (IsAddressInUse(*services_.icmp, address, kAddressProbeTimeoutMs, lastError, ownAddresses) == 1) {
            if (lastError != 0) {
                char text[600];
                std::snprintf(text, sizeof text, "%s, uncheck ping box to change", IcmpStatusText(lastError).text);
                status_ = text;
            } else {
                status_ = "Reply received, can't change number";
            }
            return;
        }
    }
    const AddressText oldAddress = FormatAddress(card.address);
    const bool hadLease = card.dhcpFlags & kDhcpLeased;
    if (hadLease)
        services_.release(services_.context, card);
    const int result = services_.setAddress(services_.context, card, address, mask);
    if (result != 0) {
        if (hadLease)
            services_.renew(services_.context, card);
        status_ = result == -EPERM ? kChangeNotPermitted : kChangeFailed;
        return;
    }
    if (hadLease) {
        QueryDhcp(table_, services_.source);
        RefillCards();
    }
    QueryAdapters(table_, services_.source);
    ShowCard(kChangeSucceeded);
    const int binding = FindBinding(bindings_, card.description, oldAddress.text);
    if (binding >= 0)
        services_.storeAddressTexts(services_.context, bindings_[static_cast<size_t>(binding)], newText.c_str(),
                                    maskText.c_str());
}

} // namespace pingwerk
