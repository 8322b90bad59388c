// name_type.h - readable texts for NetBIOS name types, from a name's flags
// and its suffix byte.
#pragma once

#include <cstdint>
#include <string>

namespace pingwerk {

inline constexpr uint16_t kNameFlagGroup = 0x8000;

// The name types of one table listed in order. A unique 00h name (the
// workstation) clears the messenger mark; the first unique 03h name after
// it is the messenger service, later unique 03h names are user names. Each
// listing starts with a fresh state, so a table never inherits the mark of
// the table listed before it.
class NameTypeNamer {
public:
    // "Workstation name", "PDC and BDC name", ... or "%02Xh" for a suffix
    // without a text of its kind.
    std::string Text(uint16_t flags, uint8_t suffix);

private:
    bool messengerSeen_ = false;
};

} // namespace pingwerk
