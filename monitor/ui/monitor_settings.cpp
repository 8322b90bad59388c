// monitor_settings.cpp - Build, MaxScreenRows, MaxDiskRows and QmxRect.
#include "monitor_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zephrane/registry.h"

namespace qmx::ui {

namespace reg = zephrane::registry;

namespace {

// The decimal number at the start of text, as the C library reads it;
// text that holds none gives 0.
int LeadingNumber(const char *text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

} // namespace

int BuildNumberFromVersion(const char *version) {
    if (version == nullptr) return 0;
    const char *dot = std::strrchr(version, '.');
    const char *build = dot != nullptr ? dot + 1 : version;
    char digits[5] = {};
    std::snprintf(digits, sizeof digits, "%.4s", build);
    return LeadingNumber(digits);
}

int WriteBuildValue(const char *version) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", BuildNumberFromVersion(version));
    return reg::RegWriteString(kQmxKey, "Build", text);
}

uint32_t ReadDwordWritingDefault(const char *name, uint32_t defaultValue) {
    uint32_t value = 0;
    if (reg::RegReadDword(kQmxKey, name, &value) == 0) return value;
    reg::RegWriteDword(kQmxKey, name, defaultValue);
    return defaultValue;
}

uint32_t ReadCountSetting(const char *name, uint32_t defaultValue, uint32_t most, std::string *notice) {
    const uint32_t value = ReadDwordWritingDefault(name, defaultValue);
    if (value <= most) return value;
    char text[160];
    std::snprintf(text, sizeof text, "%s %lu is more than the monitor can hold; %lu is used", name,
                  static_cast<unsigned long>(value), static_cast<unsigned long>(most));
    *notice = text;
    return most;
}

std::string FormatWindowRect(const WindowRect &rect) {
    char text[64];
    std::snprintf(text, sizeof text, "L%dT%dR%dB%d", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

std::optional<WindowRect> ParseWindowRect(const char *text) {
    if (text == nullptr) return std::nullopt;
    const char *b = std::strrchr(text, 'B');
    const char *r = std::strrchr(text, 'R');
    const char *t = std::strrchr(text, 'T');
    const char *l = std::strrchr(text, 'L');
    if (b == nullptr || r == nullptr || t == nullptr || l == nullptr) return std::nullopt;
    WindowRect rect;
    rect.bottom = LeadingNumber(b + 1);
    rect.right = LeadingNumber(r + 1);
    rect.top = LeadingNumber(t + 1);
    rect.left = LeadingNumber(l + 1);
    return rect;
}

std::optional<WindowRect> ReadWindowRect() {
    char text[64];
    if (reg::RegReadString(kQmxKey, "QmxRect", nullptr, text, sizeof text) != 0) return std::nullopt;
    return ParseWindowRect(text);
}

bool SaveWindowRect(const WindowRect &rect) {
    if (rect.left <= 0 || rect.top <= 0) return false;
    return reg::RegWriteString(kQmxKey, "QmxRect", FormatWindowRect(rect).c_str()) == 0;
}

} // namespace qmx::ui
