// status_line_test.cpp - the progress text and the idle banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "status_line.h"

namespace pingwerk {
namespace {

TEST(StatusLine, RefreshShowsTheBannerOnlyWhileIdle) {
    StatusLine status;
    std::vector<std::string> shown;
    status.SetListener([](void *context, const std::string &text) {
        static_cast<std::vector<std::string> *>(context)->push_back(text);
    }, &shown);
    status.SetBusy(StatusLine::kRefresh);
    status.SetBusy(StatusLine::kWorkerStarts);
    status.SetStatusText("  Pinging %s...", "10.0.0.2");
    status.SetBusy(StatusLine::kRefresh); // the timer: the worker keeps part 0
    EXPECT_EQ(status.Text(), "  Pinging 10.0.0.2...");
    EXPECT_FALSE(status.Idle());
    status.SetBusy(StatusLine::kWorkerEnds);
    EXPECT_TRUE(status.Idle());
    EXPECT_EQ(shown, (std::vector<std::string>{kIdleBanner, "  Pinging 10.0.0.2...", kIdleBanner}));
}

TEST(StatusLine, CutsALongTextAtItsBuffer) {
    StatusLine status;
    status.SetStatusText("%s", std::string(1000, 'x').c_str());
    EXPECT_EQ(status.Text().size(), kStatusTextMax - 1);
}

} // namespace
} // namespace pingwerk
