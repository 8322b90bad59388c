// change_ip_page.h - the "Change IP address" page without its widgets: the
// card list, the fields shown for the chosen card, the DHCP and ping check
// boxes, and the Change command with its status texts.
//
// A change can wait long (a 4-second ping, a DHCP renewal of up to 30
// seconds), so it runs in three steps: BeginChange on the page's thread
// takes what the change needs, RunChange does it on any thread with that
// alone (neither the page's fields nor the shared adapter table are
// touched meanwhile), and FinishChange on the page's thread shows the
// outcome. OnChange runs the three at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adapter_table.h"
#include "bindings.h"
#include "card_lists.h"
#include "card_services.h"
#include "status_line.h"

namespace pingwerk {

inline constexpr size_t kNewAddressLimit = 15;
inline constexpr const char *kNetmaskChoices[] = {"255.0.0.0", "255.255.0.0", "255.255.255.0"};

// Where a change shows what it is doing, from the thread that runs it.
struct ChangeProgress {
    void *context = nullptr;
    // The page's Status text changed before a long wait ("Pinging ..."). May be null.
    void (*statusShown)(void *context, const char *status) = nullptr;
    // The status bar's text: owned by the change from BeginChange to
    // FinishChange, one progress text a step. May be null.
    StatusLine *statusBar = nullptr;
};

class ChangeIpPage {
public:
    ChangeIpPage(AdapterTable &table, const CardServices &services) : table_(table), services_(services) {}

    // No card chosen, the card list filled (a selection change posted when
    // it selects the first item), "Ping new IP number first" checked, the
    // bindings scanned.
    ListSelection Initialise();
    void ShowProgressIn(const ChangeProgress &progress) { progress_ = progress; }

    // A card chosen from the list: its fields with an empty status.
    void OnCardSelected(int item);
    void OnDhcpChecked(bool checked) { dhcpChecked_ = checked; }
    void OnPingFirstChecked(bool checked) { pingFirst_ = checked; }
    void OnNewAddressText(std::string_view text) { newAddress_ = text; }
    void OnNewNetmaskText(std::string_view text) { newNetmask_ = text; }
    // The Change button, all on the calling thread.
    void OnChange();

    // The Change button in steps. BeginChange: false when the command is
    // settled at once (no card chosen), with its status; true when RunChange
    // and then FinishChange are to follow.
    bool BeginChange();
    void RunChange();
    void FinishChange();

    const std::vector<std::string> &cards() const { return cards_; }
    int selectedCard() const { return selected_; }
    const std::string &address() const { return address_; }
    const std::string &netmask() const { return netmask_; }
    const std::string &status() const { return status_; }
    const std::string &newAddress() const { return newAddress_; }
    const std::string &newNetmask() const { return newNetmask_; }
    bool dhcpEnabled() const { return dhcpEnabled_; }
    bool dhcpChecked() const { return dhcpChecked_; }
    // "New IP number" and "New netmask" are usable while DHCP is unchecked.
    bool newBoxesEnabled() const { return !dhcpChecked_; }
    bool pingFirst() const { return pingFirst_; }

private:
    // One change: what BeginChange took, and what RunChange found.
    struct Change {
        AdapterEntry card;
        bool toDhcp = false, pingFirst = true;
        std::string newText, maskText;
        AdapterTable table;                 // a copy of the shared one, refreshed by the change
        std::vector<BindingEntry> bindings; // as they were before the change
        std::string status;
        bool tableRefreshed = false; // the copy is fresh and replaces the shared table
        bool refillCards = false;
        bool showCard = false; // the card shown afresh with the status, else the status alone
    };

    const AdapterEntry *ChosenCard() const;
    ListSelection RefillCards();
    void ShowCard(const std::string &status);
    void Step(const char *format, ...) const __attribute__((format(printf, 2, 3)));
    void ReturnToDhcp(Change &change) const;
    void SetStaticAddress(Change &change, uint32_t address, uint32_t mask) const;

    AdapterTable &table_;
    CardServices services_;
    ChangeProgress progress_;
    std::vector<BindingEntry> bindings_;
    std::vector<std::string> cards_;
    int selected_ = -1;
    bool cardChosen_ = false;
    std::string address_, netmask_, status_, newAddress_, newNetmask_;
    bool dhcpEnabled_ = false, dhcpChecked_ = false, pingFirst_ = true;
    Change change_;
};

} // namespace pingwerk
