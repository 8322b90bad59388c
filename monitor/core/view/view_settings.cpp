// view_settings.cpp - ViewLevel and ViewDetails in the registry.
#include "view_settings.h"

#include "zephrane/registry.h"

namespace qmx {

void ApplyViewLevel(const char *text, ViewSwitches *switches) {
    // A text shorter than five characters switches the levels it does not
    // reach off, as the bytes after its end are not "1".
    bool ended = false;
    for (size_t level = 0; level < 5; ++level) {
        ended = ended || text[level] == '\0';
        switches->levelShown[level] = !ended && text[level] == '1';
    }
}

std::string FormatViewLevel(const ViewSwitches &switches) {
    std::string text;
    for (bool shown : switches.levelShown) text += shown ? '1' : '0';
    return text;
}

void LoadViewSettings(const char *appKey, ViewSwitches *switches) {
    using namespace zephrane::registry;
    char level[16];
    RegReadString(appKey, "ViewLevel", kDefaultViewLevel, level, sizeof level);
    ApplyViewLevel(level, switches);
    uint32_t details = 0;
    switches->showDetails = RegReadDword(appKey, "ViewDetails", &details) != 0 || details != 0;
}

void SaveViewSettings(const char *appKey, const ViewSwitches &switches) {
    using namespace zephrane::registry;
    RegWriteString(appKey, "ViewLevel", FormatViewLevel(switches).c_str());
    RegWriteDword(appKey, "ViewDetails", switches.showDetails ? 1 : 0);
}

} // namespace qmx
