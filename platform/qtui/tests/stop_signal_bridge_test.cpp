// stop_signal_bridge_test.cpp - a stop signal reaches the window's thread
// through its event loop, once per arrival.
#include "qtui/stop_signal_bridge.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <QWidget>

#include "offscreen_app.h"

namespace zephrane::qtui {
namespace {

TEST(StopSignalBridge, EachSignalEndsTheWindowOnItsOwnThread) {
    OffscreenApp();
    for (const int signal : {SIGINT, SIGTERM}) {
        StopSignals stopSignals;
        ASSERT_TRUE(stopSignals.ok());
        QWidget window;
        window.show();
        int stops = 0;
        new StopSignalBridge(stopSignals, &window, [&] {
            ++stops;
            window.close();
        });
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(stops, 0); // not from inside the handler
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000)) << signal;
        EXPECT_EQ(stops, 1);
    }
}

} // namespace
} // namespace zephrane::qtui
