// status_texts.cpp - banner, date, time and the parts of the status bar.
#include "status_texts.h"

#include <algorithm>
#include <cstdio>

namespace qmx::ui {

std::string BannerText() {
    char text[64];
    std::snprintf(text, sizeof text, "QMX Version %d.%02d - Zephrane Network Monitor", kVersionMajor, kVersionMinor);
    return text;
}

std::string DateText(const std::tm &local) {
    static constexpr const char *kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = std::clamp(local.tm_mon, 0, 11);
    char text[32];
    std::snprintf(text, sizeof text, " %s %02d, %02d", kMonths[month], local.tm_mday, local.tm_year + 1900);
    return text;
}

std::string TimeText(const std::tm &local) {
    char text[32];
    std::snprintf(text, sizeof text, "    %02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

std::array<int, kStatusParts> StatusPartEdges(int width) {
    const int w = std::max(width, 0);
    return {std::max(w - 220, 0), std::max(w - 160, 0), std::max(w - 80, 0), w};
}

} // namespace qmx::ui
