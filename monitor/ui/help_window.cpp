// help_window.cpp - where qmx's help lies and how its window looks.
#include "help_window.h"

#include <QCoreApplication>
#include <QDir>

#include "qtui/help_viewer.h"

namespace qmx::ui {

QString HelpContentsPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/zephrane/help/qmx/index.html");
}

zephrane::qtui::HelpViewer *OpenHelpWindow(QWidget *owner, const QString &contents) {
    const zephrane::qtui::HelpLook look{"HelpWindow", "helpBrowser", "QMX Help", QSize(640, 520), true, false};
    return zephrane::qtui::HelpViewer::Open(owner, contents, look);
}

} // namespace qmx::ui
