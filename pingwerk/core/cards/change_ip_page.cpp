// change_ip_page.cpp - the Change command: back to DHCP, or a static address
// after a check that nobody answers at it.
#include "change_ip_page.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "address_in_use.h"
#include "host_address.h"
#include "address.h"
#include "icmp_status.h"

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

void ChangeIpPage::Step(const char *format, ...) const
{
    if (!progress_.statusBar)
        return;
    char text[kStatusTextMax];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    progress_.statusBar->SetStatusText("%s", text);
}

void ChangeIpPage::OnChange()
{
    if (!BeginChange())
        return;
    RunChange();
    FinishChange();
}

bool ChangeIpPage::BeginChange()
{
    const AdapterEntry *card = ChosenCard();
    if (!card) {
        status_ = "No card selected";
        return false;
    }
    if (dhcpChecked_ && !(card->dhcpFlags & kDhcpManaged)) {
        status_ = "Card is not managed by a DHCP server";
        return false;
    }
    // The card's row may move while the table is refreshed; work on a copy.
    change_ = Change{};
    change_.card = *card;
    change_.toDhcp = dhcpChecked_;
    change_.pingFirst = pingFirst_;
    change_.newText = newAddress_.substr(0, kNewAddressLimit);
    change_.maskText = newNetmask_;
    change_.table = table_;
    change_.bindings = bindings_;
    if (progress_.statusBar) {
        progress_.statusBar->SetBusy(StatusLine::kWorkerStarts);
        Step("  Changing the address of %s...", card->description);
    }
    return true;
}

void ChangeIpPage::RunChange()
{
    Change &change = change_;
    if (change.toDhcp) {
        ReturnToDhcp(change);
        return;
    }
    // A text that names no address (a host name that does not resolve, or
    // 0.0.0.0) is refused like an empty one: it would take the card's
    // address away instead of setting one. A part above 255 would set
    // another address than the one typed (999.93.0.9 as 231.93.0.9).
    if (!DottedOctetsInRange(change.newText)) {
        change.status = kPartOutOfRange;
        return;
    }
    const uint32_t address = change.newText.empty() ? 0 : ParseAddress(change.newText);
    if (address == 0) {
        change.status = kInvalidAddress;
        return;
    }
    // The mask must be one the stack takes: leading ones.
    const uint32_t mask =
        change.maskText.empty() || !DottedOctetsInRange(change.maskText) ? 0 : ParseAddress(change.maskText);
    if (mask == 0 || PrefixOfMask(mask) < 0) {
        change.status = "Invalid net mask";
        return;
    }
    if (!IsUnicastHostAddress(address, mask)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: %s is not a unicast host address", kInvalidAddress,
                      FormatAddress(address).text);
        change.status = text;
        return;
    }
    SetStaticAddress(change, address, mask);
}

void ChangeIpPage::ReturnToDhcp(Change &change) const
{
    const AdapterEntry &card = change.card;
    if (card.dhcpFlags & kDhcpLeased) {
        Step("  Releasing the DHCP lease of %s...", card.description);
        services_.release(services_.context, card);
    } else if (card.address != 0) {
        services_.setAddress(services_.context, card, 0, kClearAddressMask);
    }
    Step("  Waiting for a DHCP lease for %s...", card.description);
    change.showCard = true;
    if (services_.renew(services_.context, card) != 0) {
        change.status = kChangeFailed;
        return;
    }
    QueryAdapters(change.table, services_.source);
    QueryDhcp(change.table, services_.source);
    change.tableRefreshed = change.refillCards = true;
    change.status = kChangeSucceeded;
}

void ChangeIpPage::SetStaticAddress(Change &change, uint32_t address, uint32_t mask) const
{
    const AdapterEntry &card = change.card;
    if (address != card.address && change.pingFirst) {
        if (progress_.statusShown)
            progress_.statusShown(progress_.context, "Pinging ...");
        Step("  Pinging %s...", FormatAddress(address).text);
        std::vector<uint32_t> ownAddresses;
        for (size_t i = 0; i < change.table.count; ++i)
            ownAddresses.push_back(change.table.rows[i].address);
        uint32_t lastError = 0;
        if (IsAddressInUse(*services_.icmp, address, kAddressProbeTimeoutMs, lastError, ownAddresses) == 1) {
            if (lastError != 0) {
                char text[600];
                std::snprintf(text, sizeof text, "%s, uncheck ping box to change", IcmpStatusText(lastError).text);
                change.status = text;
            } else {
                change.status = "Reply received, can't change number";
            }
            return;
        }
    }
    const AddressText oldAddress = FormatAddress(card.address);
    const bool hadLease = card.dhcpFlags & kDhcpLeased;
    if (hadLease) {
        Step("  Releasing the DHCP lease of %s...", card.description);
        services_.release(services_.context, card);
    }
    Step("  Setting %s on %s...", FormatAddress(address).text, card.description);
    const int result = services_.setAddress(services_.context, card, address, mask);
    if (result != 0) {
        if (hadLease) {
            Step("  Waiting for a DHCP lease for %s...", card.description);
            services_.renew(services_.context, card);
        }
        change.status = result == -EPERM ? kChangeNotPermitted : kChangeFailed;
        return;
    }
    if (hadLease) {
        QueryDhcp(change.table, services_.source);
        change.refillCards = true;
    }
    QueryAdapters(change.table, services_.source);
    change.tableRefreshed = change.showCard = true;
    change.status = kChangeSucceeded;
    // The binding is found as it was before the change, under the old address.
    const int binding = FindBinding(change.bindings, card.description, oldAddress.text);
    if (binding >= 0)
        services_.storeAddressTexts(services_.context, change.bindings[static_cast<size_t>(binding)],
                                    change.newText.c_str(), change.maskText.c_str());
}

void ChangeIpPage::FinishChange()
{
    if (change_.tableRefreshed)
        table_ = change_.table;
    if (change_.refillCards)
        RefillCards();
    if (change_.showCard)
        ShowCard(change_.status);
    else
        status_ = change_.status;
    if (progress_.statusBar)
        progress_.statusBar->SetBusy(StatusLine::kWorkerEnds);
}

} // namespace pingwerk
