// monitor_settings.h - the monitor's registry settings that the main window
// reads and writes: Build, MaxScreenRows, MaxDiskRows and the window
// rectangle QmxRect, all under HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Apps\QMX.
// Qt-free; the texts and rules are the registry format other tools read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "view_settings.h"

namespace qmx::ui {

inline constexpr const char *kQmxKey = kMonitorAppKey;
inline constexpr uint32_t kDefaultMaxScreenRows = 1000;
inline constexpr uint32_t kDefaultMaxDiskRows = 500;

// The build number of a version text: the text after its last ".", at most
// four characters, as a decimal number; 0 when that is not a number.
int BuildNumberFromVersion(const char *version);
// Writes Build as "%04d" of the version's build number. 0 or -1.
int WriteBuildValue(const char *version);

// A 32-bit value; when it cannot be read the default is used and written.
uint32_t ReadDwordWritingDefault(const char *name, uint32_t defaultValue);

// The most MaxScreenRows and MaxDiskRows can be: a ring slot's key and a
// row's frame key are non-negative 32-bit numbers.
inline constexpr uint32_t kMaxCountSetting = INT32_MAX;

// A count (MaxScreenRows, MaxDiskRows) as ReadDwordWritingDefault reads it,
// kept to at most `most`. A larger stored value is used as `most` and left
// as stored; *notice then says so for the user, else it is left alone.
uint32_t ReadCountSetting(const char *name, uint32_t defaultValue, uint32_t most, std::string *notice);

// The main window's rectangle in screen coordinates.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const WindowRect &) const = default;
};

// "L%dT%dR%dB%d".
std::string FormatWindowRect(const WindowRect &rect);
// Each number is the decimal text after its letter, taken from the back
// (B, R, T, L); nullopt unless all four letters are there.
std::optional<WindowRect> ParseWindowRect(const char *text);

// QmxRect as stored, or nullopt when missing or incomplete.
std::optional<WindowRect> ReadWindowRect();
// Writes QmxRect only when left and top are both greater than 0 (a window
// at the screen's edge keeps the last placement). True when written.
bool SaveWindowRect(const WindowRect &rect);

} // namespace qmx::ui
