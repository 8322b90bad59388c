// info_commands.cpp - --cards, --change-ip, --nbt and --vendor: each drives
// the same page logic as the window and prints what the page would show.
#include "info_commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "card_info_page.h"
#include "change_ip_page.h"
#include "command_table.h"
#include "name_service_client.h"
#include "nbt_page.h"
#include "shown_row.h"
#include "system_cards.h"
#include "vendor_table.h"
#include "zephrane/terminal_text.h"

namespace pingwerk::cli {
namespace {

AdapterTable &Adapters()
{
    static AdapterTable table;
    static bool filled = false;
    if (!filled) {
        QueryAdapters(table, SystemCardServices().source);
        QueryDhcp(table, SystemCardServices().source);
        filled = true;
    }
    return table;
}

// The item of a list that names the interface: its description begins with
// the name and a blank.
int ItemOfInterface(const std::vector<std::string> &items, std::string_view name)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].size() > name.size() && items[i].starts_with(name) && items[i][name.size()] == ' ')
            return static_cast<int>(i);
    return -1;
}

void PrintStatus(void *, const char *status)
{
    std::printf("%s\n", status);
    std::fflush(stdout);
}

int ParseHexPair(const char *text)
{
    if (!std::isxdigit(static_cast<unsigned char>(text[0])) || !std::isxdigit(static_cast<unsigned char>(text[1])))
        return -1;
    const char pair[3] = {text[0], text[1], '\0'};
    return static_cast<int>(std::strtoul(pair, nullptr, 16));
}

} // namespace

int RunCardsCommand(std::span<char *const> args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "pingwerk: --cards takes no arguments\n");
        return kUsageExit;
    }
    CardInfoPage page(Adapters(), SystemCardServices());
    page.Initialise();
    if (page.cards().empty()) {
        std::fprintf(stderr, "pingwerk: no network adapters\n");
        return 1;
    }
    for (size_t i = 0; i < page.cards().size(); ++i) {
        page.OnCardSelected(static_cast<int>(i));
        const CardInfoFields &f = page.fields();
        std::printf("%sCard: %s\n", i ? "\n" : "", page.cards()[i].c_str());
        std::printf("  IP and netmask: %s %s\n", f.address.c_str(), f.netmask.c_str());
        std::printf("  MAC address: %s\n", f.hardwareAddress.c_str());
        std::printf("  Manufacturer: %s\n", f.manufacturer.c_str());
        std::printf("  DHCP server: %s\n", f.dhcpServer.c_str());
        std::printf("  Gateway: %s\n", f.gateway.c_str());
    }
    if (const std::string more = page.moreAdapters(); !more.empty())
        std::printf("\n%s\n", more.c_str());
    return 0;
}

int RunChangeIpCommand(std::span<char *const> args)
{
    const bool toDhcp = args.size() == 2 && std::strcmp(args[1], "--dhcp") == 0;
    const bool noPing = args.size() == 4 && std::strcmp(args[3], "--no-ping") == 0;
    if (!toDhcp && args.size() != 3 && !noPing) {
        std::fprintf(stderr, "pingwerk: --change-ip CARD ADDRESS MASK [--no-ping] | CARD --dhcp\n");
        return kUsageExit;
    }
    ChangeIpPage page(Adapters(), SystemCardServices());
    page.Initialise();
    ChangeProgress progress;
    progress.statusShown = PrintStatus;
    page.ShowProgressIn(progress);
    const int item = ItemOfInterface(page.cards(), args[0]);
    if (item < 0) {
        std::fprintf(stderr, "pingwerk: no adapter %s; the adapters are:\n", zephrane::terminal::Escaped(args[0]).c_str());
        for (const std::string &card : page.cards())
            std::fprintf(stderr, "  %s\n", zephrane::terminal::Escaped(card).c_str());
        return 1;
    }
    page.OnCardSelected(item);
    std::printf("Card: %s\nIP and netmask: %s %s\n", page.cards()[static_cast<size_t>(item)].c_str(),
                page.address().c_str(), page.netmask().c_str());
    if (toDhcp) {
        page.OnDhcpChecked(true);
    } else {
        page.OnNewAddressText(args[1]);
        page.OnNewNetmaskText(args[2]);
        page.OnPingFirstChecked(!noPing);
    }
    page.OnChange();
    std::printf("%s\n", page.status().c_str());
    if (page.status() != "IP change succesful")
        return 1;
    std::printf("IP and netmask: %s %s\n", page.address().c_str(), page.netmask().c_str());
    return 0;
}

int RunNbtCommand(std::span<char *const> args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "pingwerk: --nbt local|cache|HOST\n");
        return kUsageExit;
    }
    const std::string_view what = args[0];
    NbtPage page(nbns::SystemNameClient());
    if (what == "local")
        page.Choose(NAME_CLIENT_LOCAL_TABLE);
    else if (what == "cache")
        page.Choose(NAME_CLIENT_REMOTE_CACHE);
    else
        page.Choose(NAME_CLIENT_REMOTE_TABLE);
    page.Refresh(what);
    for (const std::string &row : page.rows())
        std::printf("%s\n", ShownRow(row, zephrane::terminal::Utf8Locale()).c_str()); // names from other machines
    if (!page.status().empty()) {
        std::fprintf(stderr, "%s\n", page.status().c_str());
        return 1;
    }
    return 0;
}

int RunVendorCommand(std::span<char *const> args)
{
    // XX-XX-XX, with '-' or ':', and anything after the third byte.
    const char *text = args.size() == 1 ? args[0] : "";
    uint8_t prefix[3];
    bool ok = std::strlen(text) >= 8;
    for (int i = 0; ok && i < 3; ++i) {
        const int byte = ParseHexPair(text + 3 * i);
        ok = byte >= 0 && (i == 2 || text[3 * i + 2] == '-' || text[3 * i + 2] == ':');
        prefix[i] = static_cast<uint8_t>(byte);
    }
    if (!ok) {
        std::fprintf(stderr, "pingwerk: --vendor XX-XX-XX\n");
        return kUsageExit;
    }
    const char *maker = LookupVendor(prefix);
    if (*maker == '\0')
        return 1;
    std::printf("%s\n", maker);
    return 0;
}

} // namespace pingwerk::cli
