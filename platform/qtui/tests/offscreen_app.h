// offscreen_app.h - the one QApplication of the helpers' tests, on the
// offscreen platform.
#pragma once

#include <QApplication>

namespace zephrane::qtui {

// Made on the first call; lives until the process ends.
QApplication &OffscreenApp();

} // namespace zephrane::qtui
