// name_type.cpp - the name type tables for group and unique NetBIOS names.
#include "name_type.h"

#include <cstdio>

namespace pingwerk {
namespace {

struct SuffixText {
    uint8_t suffix;
    const char *text;
};

constexpr SuffixText kGroupTypes[] = {
    {0x00, "Domain name"},
    {0x01, "Master browser name"},
    {0x1B, "Domain Master browser name"},
    {0x1C, "PDC and BDC name"},
    {0x1D, "BDC to MB name"},
    {0x1E, "Browser server name"},
};

// 03h is the messenger service the first time after a workstation name and
// a user name when seen again.
constexpr uint8_t kWorkstationSuffix = 0x00;
constexpr uint8_t kMessengerSuffix = 0x03;
constexpr const char *kUserNameText = "User name";

constexpr SuffixText kUniqueTypes[] = {
    {0x00, "Workstation name"},
    {0x03, "Messenger service name"},
    {0x06, "RAS Server name"},
    {0x1F, "NetDDE name"},
    {0x20, "WINS Server service name"},
    {0x21, "RAS Client name"},
    {0xBE, "Netmon name"},
    {0xBF, "Netmon group name"},
};

template <size_t N>
const char *Find(const SuffixText (&table)[N], uint8_t suffix)
{
    for (const SuffixText &row : table)
        if (row.suffix == suffix)
            return row.text;
    return nullptr;
}

} // namespace

std::string NameTypeNamer::Text(uint16_t flags, uint8_t suffix)
{
    const char *text = nullptr;
    if (flags & kNameFlagGroup) {
        text = Find(kGroupTypes, suffix);
    } else {
        if (suffix == kWorkstationSuffix)
            messengerSeen_ = false;
        if (suffix == kMessengerSuffix && messengerSeen_)
            return kUserNameText;
        if (suffix == kMessengerSuffix)
            messengerSeen_ = true;
        text = Find(kUniqueTypes, suffix);
    }
    if (text)
        return text;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02Xh", suffix);
    return hex;
}

} // namespace pingwerk
