// adapter_choice.cpp - the Open Adapter dialog's entry texts.
#include "adapter_choice.h"

namespace qmx::ui {

namespace {
constexpr size_t kEntryLimit = 127;
}

std::string AdapterEntryText(const char *name, const char *description) {
    return std::string(name) + " - " + description;
}

std::optional<AdapterChoice> ParseAdapterChoice(const std::string &entry) {
    const std::string text = entry.substr(0, kEntryLimit);
    const size_t hyphen = text.find('-');
    if (text.empty() || hyphen == std::string::npos) return std::nullopt;
    AdapterChoice choice;
    const size_t separator = text.find(" - ");
    if (separator != std::string::npos) {
        choice.name = text.substr(0, separator);
        choice.description = text.substr(separator + 3);
        return choice;
    }
    choice.name = text.substr(0, hyphen == 0 ? 0 : hyphen - 1);
    const size_t dash = text.find("- ");
    choice.description = dash != std::string::npos ? text.substr(dash + 2) : std::string();
    return choice;
}

} // namespace qmx::ui
