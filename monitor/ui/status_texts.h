// status_texts.h - what the monitor's status bar shows: the banner, the
// start-up date and time, where its four parts end, and the rule that
// keeps a message at least 8 and at most 16 seconds. Qt-free.
#pragma once

#include <array>
#include <atomic>
#include <ctime>
#include <string>

namespace qmx::ui {

inline constexpr int kStatusParts = 4;
inline constexpr int kStatusTickMs = 8000;
inline constexpr int kStatusTextSize = 256;
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;

// Status part 0 when nothing else is shown: "QMX" with the version 1.00.
std::string BannerText();
// Status part 2: " %s %02d, %02d" with the month's abbreviation, day and year.
std::string DateText(const std::tm &local);
// Status part 3: "    %02d:%02d" with hour and minute.
std::string TimeText(const std::tm &local);
// Right edges of the parts for a bar of this width: width - 220,
// width - 160, width - 80 and the right edge (never below 0).
std::array<int, kStatusParts> StatusPartEdges(int width);

// Whether a message was shown since the last timer tick. Any thread sets
// it with every text; the GUI thread's tick clears it or, when no message
// came in a whole period, puts the banner back.
class StatusFreshness {
public:
    void MarkShown() { fresh_.store(true); }
    // True when the banner is due in part 0.
    bool Tick() { return !fresh_.exchange(false); }
    bool fresh() const { return fresh_.load(); }

private:
    std::atomic<bool> fresh_{false};
};

} // namespace qmx::ui
