// change_ip_page.h - the "Change IP address" page without its widgets: the
// card list, the fields shown for the chosen card, the DHCP and ping check
// boxes, and the Change command with its status texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adapter_table.h"
#include "bindings.h"
#include "card_lists.h"
#include "card_services.h"

namespace pingwerk {

inline constexpr size_t kNewAddressLimit = 15;
inline constexpr const char *kNetmaskChoices[] = {"255.0.0.0", "255.255.0.0", "255.255.255.0"};

class ChangeIpPage {
public:
    ChangeIpPage(AdapterTable &table, const CardServices &services) : table_(table), services_(services) {}

    // No card chosen, the card list filled (a selection change posted when
    // it selects the first item), "Ping new IP number first" checked, the
    // bindings scanned.
    ListSelection Initialise();

    // A card chosen from the list: its fields with an empty status.
    void OnCardSelected(int item);
    void OnDhcpChecked(bool checked) { dhcpChecked_ = checked; }
    void OnPingFirstChecked(bool checked) { pingFirst_ = checked; }
    void OnNewAddressText(std::string_view text) { newAddress_ = text; }
    void OnNewNetmaskText(std::string_view text) { newNetmask_ = text; }
    // The Change button.
    void OnChange();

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
    const AdapterEntry *ChosenCard() const;
    ListSelection RefillCards();
    void ShowCard(const std::string &status);
    void SetStatus(const std::string &status);
    void ReturnToDhcp(const AdapterEntry &card);
    void SetStaticAddress(const AdapterEntry &card, const std::string &newText, uint32_t address, uint32_t mask);

    AdapterTable &table_;
    CardServices services_;
    std::vector<BindingEntry> bindings_;
    std::vector<std::string> cards_;
    int selected_ = -1;
    bool cardChosen_ = false;
    std::string address_, netmask_, status_, newAddress_, newNetmask_;
    bool dhcpEnabled_ = false, dhcpChecked_ = false, pingFirst_ = true;
};

} // namespace pingwerk
