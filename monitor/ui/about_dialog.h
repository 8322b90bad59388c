// about_dialog.h - qmx's About box: the program's icon and name and, in a
// text field, "Version %d.%d".
#pragma once

class QWidget;

namespace qmx::ui {

// Shows the box over `parent` until it is closed.
void ShowAboutDialog(QWidget *parent);

} // namespace qmx::ui
