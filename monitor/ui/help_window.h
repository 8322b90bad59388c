// help_window.h - Help Topics: the HTML help installed beside the program
// (share/zephrane/help/qmx next to bin/), opened at its contents page in a
// help window with Back and Contents.
#pragma once

#include <QString>

class QWidget;

namespace zephrane::qtui {
class HelpViewer;
}

namespace qmx::ui {

// The contents page: <program dir>/../share/zephrane/help/qmx/index.html.
QString HelpContentsPath();

// The window's help window, opened (or raised) at `contents`.
zephrane::qtui::HelpViewer *OpenHelpWindow(QWidget *owner, const QString &contents);

} // namespace qmx::ui
