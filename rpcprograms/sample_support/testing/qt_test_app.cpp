// qt_test_app.cpp - the offscreen application and message-box watcher.
#include "qt_test_app.h"

#include <QTimer>
#include <QWidget>

// The application lives until the process ends; fontconfig keeps caches
// that it never frees, which are not ours to report.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace zephrane::rpcsample::testing {

QApplication &OffscreenApp() {
    static int argc = 1;
    static char name[] = "window_test";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

std::vector<SeenMessage> MessagesDuring(const std::function<void()> &step) {
    std::vector<SeenMessage> seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&seen] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box != nullptr && box->isVisible()) {
                seen.push_back({box->windowTitle(), box->text(), box->icon()});
                box->accept();
            }
        }
    });
    timer.start();
    step();
    return seen;
}

} // namespace zephrane::rpcsample::testing
