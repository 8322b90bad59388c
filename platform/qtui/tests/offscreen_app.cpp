// offscreen_app.cpp - the tests' application.
#include "offscreen_app.h"

// The application lives until the process ends; fontconfig keeps caches
// that it never frees, which are not ours to report.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace zephrane::qtui {

QApplication &OffscreenApp() {
    static int argc = 1;
    static char name[] = "qtui_test";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv); // never destroyed: Qt's exit order is its own
    return *app;
}

} // namespace zephrane::qtui
