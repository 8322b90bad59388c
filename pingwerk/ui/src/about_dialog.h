// about_dialog.h - "About Pingwerk" (dialog 104): the program's icon, its
// name line and its version.
#pragma once

class QWidget;

namespace pingwerk::ui {

// Shows the box over `parent` until it is closed.
void ShowAboutDialog(QWidget *parent);

} // namespace pingwerk::ui
