// qt_test_app.h - what the offscreen window tests share: one QApplication
// on the offscreen platform, and the message boxes a step opens, answered
// with OK as a person would.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

namespace zephrane::rpcsample::testing {

// The test program's application, made on the first call.
QApplication &OffscreenApp();

struct SeenMessage {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

// Runs `step` and returns every message box that opened meanwhile, in order;
// each is closed with OK once seen.
std::vector<SeenMessage> MessagesDuring(const std::function<void()> &step);

} // namespace zephrane::rpcsample::testing
