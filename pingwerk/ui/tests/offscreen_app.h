// offscreen_app.h - what the window's QTest programs share: one QApplication
// on the offscreen platform for every test of the program, and a wait for a
// condition while the window's events go on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace pingwerk::ui::testing {

class OffscreenApp : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "pingwerk_window_test";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

// True once the condition holds, false after `ms` without.
template <typename Condition>
bool WaitFor(Condition condition, int ms = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

} // namespace pingwerk::ui::testing
