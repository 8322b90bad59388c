// view_settings.h - the packet view's persisted switches: ViewLevel, seven
// characters "1" or "0" for levels 1 to 7, and ViewDetails, a 32-bit value.
#pragma once

#include <string>

#include "parser_table.h"

namespace qmx {

inline constexpr const char *kMonitorAppKey = "SOFTWARE\\Zephrane\\Apps\\QMX";
inline constexpr const char *kDefaultViewLevel = "1111111";

// Levels 1 to 5 from the first five characters, each on exactly when its
// character is "1" (past the end of a shorter text, off). Levels 6 and 7
// are not read.
void ApplyViewLevel(const char *text, ViewSwitches *switches);
// Seven characters, "1" or "0" for levels 1 to 7.
std::string FormatViewLevel(const ViewSwitches &switches);

// Reads ViewLevel (default "1111111") and ViewDetails (default 1 when
// missing) of appKey into switches, which start as at creation (all on).
void LoadViewSettings(const char *appKey, ViewSwitches *switches);
// Writes both values.
void SaveViewSettings(const char *appKey, const ViewSwitches &switches);

} // namespace qmx
