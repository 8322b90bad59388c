// adapter_choice.h - the entries of the Open Adapter dialog, "%s - %s" of
// an adapter's name and description, and the name and description taken
// back from the chosen entry. Qt-free.
#pragma once

#include <optional>
#include <string>

namespace qmx::ui {

// The entry of one adapter.
std::string AdapterEntryText(const char *name, const char *description);

struct AdapterChoice {
    std::string name;
    std::string description;
};

// The chosen entry's text (the first 127 characters count). nullopt when it
// is empty or holds no "-": nothing is bound then. The name ends at the
// first " - " that the entry's format put there, so a name with a hyphen of
// its own ("br-lan") stays whole; an entry without " - " falls back to the
// character before its first "-".
std::optional<AdapterChoice> ParseAdapterChoice(const std::string &entry);

} // namespace qmx::ui
